/*
 * Tallies the bytes of a responses file in plain steps: they are split into lines from the end,
 * tabs are expanded, and the lines are counted one by one until a bad one stops the reading. The
 * caller's ReferenceTally holds everything kept between calls, so counting can start from a copy
 * of the program's model. Entries are tried in list order, so the order of lines and entries is
 * part of the result.
 */
#include "support/reference_tally.h"

#include <algorithm>
#include <cstdio>

#include "engine/response_rules.h"
#include "engine/tally.h"
#include "engine/wildcard.h"

namespace {

// Tabs to 8-column stops while the line still fits the 255-byte line buffer.
std::string expand_tabs(std::string line) {
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] != '\t') continue;
        // A tab at index 3 gives pad 4: five blanks replace it and the text goes on at column 8.
        std::size_t pad = 7 - k % 8;
        // The new length is size + pad, as the tab itself is replaced. A tab that doesn't fit
        // stays, but a later one needing fewer blanks may still be expanded.
        if (line.size() + pad >= 255) continue;
        line.replace(k, 1, pad + 1, ' ');
        k += pad;
    }
    return line;
}

ReferenceQuestionnaire& find_or_add_questionnaire(ReferenceTally& tally, const std::string& name) {
    for (ReferenceQuestionnaire& q : tally.questionnaires)
        if (q.name == name) return q;
    // Adding may move the list, so references returned earlier must not be used after this.
    tally.questionnaires.push_back({name, {}, {}});
    return tally.questionnaires.back();
}

void count_in(ReferenceQuestionnaire& questionnaire, int question, const std::string& answer,
              bool male, bool paid) {
    std::vector<ReferenceEntry>& entries = questionnaire.answers[question];
    // The entry's text is the pattern and the first match wins, so a broad pattern early in the
    // list takes answers from later ones.
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const ReferenceEntry& e) {
        return wildcard_match(answer.c_str(), e.text.c_str());
    });
    if (entry == entries.end()) entry = entries.insert(entries.end(), {answer, 0, 0, 0});
    entry->total += 1;
    entry->male += male;
    entry->paid += paid;
}

// False when the line is bad.
bool count_line(ReferenceTally& tally, const std::string& line) {
    // Lines this short are passed over as good, so they don't stop the reading.
    if (line.size() <= 8) return true;
    // Zeroed because %8c writes no terminator: name[8] must already be 0.
    ReferenceFields f{};
    int count = reference_scan(line.c_str(), f);
    if ((count != 4 && count != 5) || f.number < 1 || f.number > 20) return false;
    // With four fields the one code is the payment code, and the sex a blank.
    char sex = count == 5 ? f.sex[0] : ' ';
    char payment = count == 5 ? f.payment[0] : f.sex[0];
    ReferenceQuestionnaire& questionnaire = find_or_add_questionnaire(tally, f.name);
    std::vector<std::string>& users = questionnaire.counted_users;
    // Lines arrive newest first, so a user found here has a later response counted already.
    if (std::find(users.begin(), users.end(), f.user_id) != users.end()) return true;
    // Any sex code but 'F', the blank included, counts as male.
    count_in(questionnaire, f.number - 1, line.size() > 45 ? line.substr(45) : "", sex != 'F',
             payment == 'P');
    if (marks_user(f.number)) users.push_back(f.user_id);
    return true;
}

} // namespace

std::vector<std::string> reference_lines_backwards(const std::string& bytes) {
    // Just past the next byte to read: a last line feed only ends the last line.
    std::size_t position = bytes.size();
    if (position > 0 && bytes.back() == '\n') --position;
    auto read_char_backwards = [&]() -> int {
        while (position > 0) {
            char c = bytes[--position];
            // The cast keeps a 0xFF byte from being taken for EOF.
            if (c != '\r') return c == 0 ? ' ' : static_cast<unsigned char>(c);
        }
        return EOF;
    };
    std::vector<std::string> lines;
    for (;;) {
        std::string reversed;
        int c;
        while ((c = read_char_backwards()) != EOF && c != '\n') reversed += static_cast<char>(c);
        // Text before EOF is still delivered; the next round then finds nothing and returns.
        // "A\r\n\nB\n" gives "B", "" and "A".
        if (c == EOF && reversed.empty()) return lines;
        // Cut after turning the text round, so that the line's beginning is what stays.
        lines.push_back(std::string(reversed.rbegin(), reversed.rend()).substr(0, 254));
    }
}

int reference_scan(const char* line, ReferenceFields& f) {
    return std::sscanf(line, "%8c%d%29s%1s%1s", f.name, &f.number, f.user_id, f.sex, f.payment);
}

ReferenceTally reference_of_model() {
    ReferenceTally tally;
    for (QuestionnaireTally* t = tally_list.head; t; t = t->next) {
        ReferenceQuestionnaire& q = tally.questionnaires.emplace_back();
        q.name = t->name;
        SeenSlots seen = seen_slots(t->seen_users);
        // A stored length is one more than the ID's, and 0 marks an empty slot.
        for (const SeenSlot& slot : seen)
            if (slot.stored_length != 0)
                q.counted_users.emplace_back(seen_user_id(slot), slot.stored_length - 1U);
        for (int question = 0; question < tally_questions; ++question)
            for (AnswerTally* e : question_entries(*t, question))
                q.answers[question].push_back({e->text, e->total, e->male, e->paid});
    }
    return tally;
}

void reference_count_answer(ReferenceTally& tally, const std::string& name, int question,
                            const std::string& answer, bool male, bool paid) {
    count_in(find_or_add_questionnaire(tally, name), question, answer, male, paid);
}

bool reference_read_responses(ReferenceTally& tally, const std::string& bytes) {
    for (const std::string& line : reference_lines_backwards(bytes))
        if (!count_line(tally, expand_tabs(line))) return false;
    return true;
}

std::string reference_text(const ReferenceTally& tally) {
    std::string text;
    for (const ReferenceQuestionnaire& q : tally.questionnaires)
        for (int question = 0; question < 20; ++question)
            for (const ReferenceEntry& e : q.answers[question])
                text += q.name + "|" + std::to_string(question) + "|" + e.text + "|" +
                        std::to_string(e.total) + "," + std::to_string(e.male) + "," +
                        std::to_string(e.paid) + "\n";
    return text;
}
