// Who is counted. The responses file is read newest line first, and only the
// latest response of each user to each questionnaire counts: a counted line of
// question 1 marks its user as counted in that questionnaire, and every older
// line of that user there is passed over. A visit without a line of question 1
// marks no one, so the visit before it counts too.
//
// Why the two caches: the lines of one visit come together, and visits to a few
// questionnaires alternate. A line that repeats columns 0 to 7 and 11 to 43 of
// the line before belongs to the same user, with its fields in the same places,
// so it costs a few word compares instead of a scan and a lookup of its user and
// questionnaire. Lines of users already counted are most of a large file (at 1 GB
// almost all of it), so that comparison is the common case of the whole run.
//
// Invariants: the caches never change an outcome. last_user.counted is what
// user_seen would answer for the last user, so every new counted user goes
// through note_answer_counted, and the rule that marks a user is marks_user
// alone; a line taken as a repeat has exactly the fields the scanner would find
// in it.
#include "engine/response_rules.h"

#include <cstdint>
#include <cstring>

#include "engine/word_bytes.h"

namespace {

// The questionnaire and user of the last line that got past the line checks, and
// whether that user was already counted: the lines of one visit come together,
// and only a user's line of question 1 makes the user counted.
struct LastUser {
    char name[8];
    char user_id[29];
    std::size_t user_id_length;
    QuestionnaireTally* tally; // null: none yet
    bool counted;
    // When that line had the common layout: its columns 0 to 7 and 11 to 43 (a
    // line that repeats them is of the same user, with its fields in the same
    // places) and the offset just past its fourth field; else common_rest is 0.
    std::uint64_t columns[6];
    std::ptrdiff_t common_rest;
};
LastUser last_user;

// The questionnaires of the lines looked up lately, by the words of their names:
// visits to a few questionnaires alternate, so most visits find theirs here
// without hashing the name for the table. A name that shares a place with
// another only costs the table's lookup.
struct KnownQuestionnaire {
    std::uint64_t name;        // the line's first eight bytes
    QuestionnaireTally* tally; // null: none yet
};
constexpr int known_shift = 4;
KnownQuestionnaire known_questionnaires[1 << known_shift];

// Columns 0 to 7 and 11 to 43 of a line of at least 44 characters.
void load_columns(const char* line, std::uint64_t (&columns)[6]) {
    columns[0] = load_word(line);
    columns[1] = load_word(line + 11);
    columns[2] = load_word(line + 19);
    columns[3] = load_word(line + 27);
    columns[4] = load_word(line + 35);
    columns[5] = load_word(line + 36);
}

bool same_as_last_user(const char* line, const FieldsInLine& fields) {
    return last_user.tally != nullptr && fields.user_id_length == last_user.user_id_length &&
           std::memcmp(line, last_user.name, 8) == 0 &&
           std::memcmp(fields.user_id, last_user.user_id, fields.user_id_length) == 0;
}

void remember_user(const char* line, const FieldsInLine& fields, const char* rest,
                   QuestionnaireTally* tally, bool counted) {
    std::memcpy(last_user.name, line, 8);
    std::memcpy(last_user.user_id, fields.user_id, fields.user_id_length);
    last_user.user_id_length = fields.user_id_length;
    last_user.tally = tally;
    last_user.counted = counted;
    last_user.common_rest = fields.common_layout ? rest - line : 0;
    if (fields.common_layout) load_columns(line, last_user.columns);
}

QuestionnaireTally* questionnaire_of(const char* line) {
    std::uint64_t name = load_word(line);
    KnownQuestionnaire& known =
        known_questionnaires[(name * 0x9e3779b97f4a7c15) >> (64 - known_shift)];
    if (known.tally != nullptr && known.name == name) return known.tally;
    char text[9] = {};
    std::memcpy(text, line, 8);
    known = {name, find_or_add_questionnaire(text)};
    return known.tally;
}

} // namespace

void forget_last_user() {
    last_user = LastUser{};
    for (KnownQuestionnaire& known : known_questionnaires) known = KnownQuestionnaire{};
}

bool repeats_last_user(const char* line, std::size_t length, FieldsInLine& fields,
                       const char*& rest) {
    if (last_user.common_rest == 0 || length < 44 || !common_number(line)) return false;
    std::uint64_t columns[6];
    load_columns(line, columns);
    std::uint64_t differ = 0;
    for (int k = 0; k < 6; ++k) differ |= columns[k] ^ last_user.columns[k];
    if (differ != 0) return false;
    fields.number = (line[8] - '0') * 10 + (line[9] - '0');
    fields.user_id = line + 11;
    fields.user_id_length = last_user.user_id_length;
    fields.fourth = line[last_user.common_rest - 1];
    rest = line + last_user.common_rest;
    return true;
}

QuestionnaireTally* questionnaire_to_count(const char* line, const FieldsInLine& fields,
                                           const char* rest, bool repeats_last) {
    if (!repeats_last && !same_as_last_user(line, fields)) {
        QuestionnaireTally* tally = questionnaire_of(line);
        remember_user(line, fields, rest, tally,
                      user_seen(tally, fields.user_id, fields.user_id_length));
    }
    return last_user.counted ? nullptr : last_user.tally;
}

void note_answer_counted(QuestionnaireTally* tally, const FieldsInLine& fields) {
    if (mark_counted_user(tally, fields.number, fields.user_id, fields.user_id_length))
        last_user.counted = true;
}
