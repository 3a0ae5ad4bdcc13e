/*
 * Checks that the preview of a typed template counts answers exactly as the report does once that
 * template is saved. Each comparison opens the board in the current directory, counts its answers,
 * takes the preview as text, then saves the template and runs the report on the same responses.
 * The boards are the sample one and others generated from seeds; the last test covers responses
 * that can't be read. Counts and model are global, so open_board resets them first, and files are
 * found by relative name, hence the scratch directories.
 */
#include "screens/tally_preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/catalogue.h"
#include "engine/tally.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "program/program.h"
#include "support/program_lifetime.h"
#include "support/scratch_directory.h"
#include "support/string_helpers.h"

namespace {

using namespace std::string_literals;

// One entry per line: text|total,male,paid.
std::string entries_text(const QuestionnaireTally* tally, int question) {
    std::string text;
    // A questionnaire missing from the model reads as one without entries, so callers need no null
    // check.
    if (tally == nullptr) return text;
    for (const AnswerTally* e : question_entries(*tally, question))
        text += std::string(e->text) + "|" + std::to_string(e->total) + "," +
                std::to_string(e->male) + "," + std::to_string(e->paid) + "\n";
    return text;
}

// Messages 4 to 13 hold the names of ten slots, and each slot has 20 questions from message 14 on:
// PETS in slot 1 is message 5, its questions 34 to 53. The other messages stay a lone NUL, an
// empty text.
void write_polls(const std::vector<std::string>& names) {
    McvContents contents;
    contents.messages.assign(214, {"\0"s});
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        contents.messages[4 + slot] = {names[slot] + '\0'};
        for (int q = 0; q < 20; ++q) contents.messages[14 + slot * 20 + q] = {"Question?\0"s};
    }
    ASSERT_TRUE(write_mcv_file("qorpolls.mcv", contents));
}

// The board in the current directory opened as the program does at start-up.
void open_board() {
    forget_counted_answers();
    reset_tally_model();
    reserve_message_buffer(2048);
    polls_message_file = inimsg("qorpolls.mcv");
    load_catalogue();
}

void close_board() {
    close_message_file(polls_message_file);
    polls_message_file = nullptr;
}

// Types the template into the field of the questionnaire's question, previews
// it, then saves and generates the report: the preview must list the entries of
// the report's model for that question, in order, with the same counts.
void expect_preview_as_report(const char* questionnaire, int question, const char* typed) {
    SCOPED_TRACE(std::string(questionnaire) + " question " + std::to_string(question) + ": '" +
                 typed + "'");
    open_board();
    int index = find_catalogue_index(questionnaire);
    ASSERT_GE(index, 0);
    // The text goes in twice: into the field, which is saved for the report, and into the line,
    // which the preview reads.
    copy_bounded(template_field(index, question), typed, template_field_size);
    std::string reason;
    ASSERT_TRUE(keep_counted_answers(reason)) << reason;
    char line[template_field_size + 32];
    format_template_line(line, sizeof line, index, question, typed);
    QuestionPreview preview = preview_question(line);
    // Turned into text before the report runs, so later changes to the model can't reach it.
    // Questions count from 1 in the catalogue and from 0 in the model.
    std::string previewed = entries_text(preview.tally, question - 1);
    ASSERT_TRUE(save_template_file());
    generate_report();
    // The model finds names by exact text, padded to eight characters: FOOD is looked up with four
    // blanks after it.
    char name[9];
    std::snprintf(name, sizeof name, "%-8s", questionnaire);
    EXPECT_EQ(previewed, entries_text(find_questionnaire(name), question - 1));
    TemplatePatterns patterns;
    scan_template_line(line, patterns);
    EXPECT_EQ(preview.pattern_count, patterns.count);
    close_board();
}

TEST(TallyPreview, CountsAsTheReportOnTheSampleBoard) {
    ProgramLifetimeMemory kept;
    ScratchDirectory scratch;
    // A copy, because every case saves its templates here. They stay for the next case, so the
    // empty template for question 3 of FAVFOOD has to clear the patterns saved just before.
    std::filesystem::copy(QORP_SOURCE_DIR "/examples/board", ".");
    const struct {
        const char* questionnaire;
        int question;
        const char* typed;
    } cases[] = {
        {"FAVFOOD", 1, "pizza* sushi taco* curry *"},
        {"FAVFOOD", 1, "C* p@zza"},
        {"FAVFOOD", 3, "*and* cereal"},
        {"FAVFOOD", 3, ""},
        {"PETS", 2, "a b c d e *"},
        {"BBSPOLL", 1, "*friend* bbs^list *"},
        {"BBSPOLL", 4, "@ 1 *"},
    };
    for (const auto& c : cases) expect_preview_as_report(c.questionnaire, c.question, c.typed);
}

// A responses file in time order: visits of users (IDs in case variants) as
// blocks in question order, some without question 1, some repeated, answers in
// case variants and with '*' and '@' of their own, one or two codes, and a
// questionnaire name that differs from the catalogue's in case only.
std::string generated_responses(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](const std::vector<std::string>& items) {
        return items[random() % items.size()];
    };
    const std::vector<std::string> names = {"FOOD", "FOOD", "FOOD", "PETS", "food"};
    const std::vector<std::string> users = {"SYSOP", "Sysop", "JOHN_DOE", "jane", "u1", "u2",
                                            "u3",    "u4",    "u5",       "u6",   "u7", "u8"};
    const std::vector<std::string> answers = {
        "yes", "Yes", "YES", "no", "No way", "maybe", "pizza pie", "Pizza Pie", "@",
        "*",   "a*",  "ab",  "x",  "",       "sushi", "S\x81shi",  "  padded"};
    const std::vector<std::string> codes = {"M P", "F P", "f p", "? F", "M F", "P", "F"};
    std::string text;
    for (int visit = 0; visit < 60; ++visit) {
        std::string name = pick(names), user = pick(users);
        // One visit in four starts at question 2; with one to four questions each, none goes past
        // question 5.
        int first = random() % 4 == 0 ? 2 : 1;
        int last = first + static_cast<int>(random() % 4);
        for (int q = first; q <= last; ++q) {
            char line[160];
            // Fixed columns: number at 8, user at 11, codes at 41, answer at 45, even after a
            // single code.
            std::snprintf(line, sizeof line, "%-8s%02d %-30s%-4s%s\r\n", name.c_str(), q,
                          user.c_str(), pick(codes).c_str(), pick(answers).c_str());
            text += line;
        }
    }
    return text;
}

TEST(TallyPreview, CountsAsTheReportOnGeneratedBoards) {
    ProgramLifetimeMemory kept;
    const char* templates[] = {"y* n* *", "@ @@ *",    "pizza^pie *", "a*b Y@S",
                               "",        "S* *es n@", "* yes"};
    // Odd seeds compare FOOD and even ones PETS, each with 7 templates on 3 questions. The
    // directory lasts for the whole seed, so templates saved by earlier comparisons are there in
    // later ones.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        ScratchDirectory scratch;
        write_polls({"FOOD", "PETS"});
        write_file("qorprsps.txt", generated_responses(seed));
        write_file("QORPLRPT.SPC", "FOOD    02 n* y*\r\nPETS    01 *\r\n");
        for (const char* typed : templates)
            for (int question = 1; question <= 3; ++question)
                expect_preview_as_report(seed % 2 ? "FOOD" : "PETS", question, typed);
    }
}

TEST(TallyPreview, AReadingErrorGivesTheReportsTextAndKeepsNothing) {
    ProgramLifetimeMemory kept;
    ScratchDirectory scratch;
    write_polls({"FOOD"});
    char line[80];
    std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\r\n", "FOOD", 1, "SYSOP", "M P", "Pizza");
    const std::string good = line;
    // A good line comes before the bad one, so there is an answer to count that must not stay in
    // the model.
    const struct {
        const char* responses; // null: no file
        const char* reason;
    } cases[] = {
        {nullptr, "  Can't open qorprsps.txt!"},
        {"just a comment line\r\n", "   Bad QORPRSPS.TXT file!"},
        {"FOOD    21 SYSOP M P Pizza\r\n", "   Bad QORPRSPS.TXT file!"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("qorprsps.txt");
        if (c.responses) write_file("qorprsps.txt", good + c.responses);
        open_board();
        std::string reason;
        EXPECT_FALSE(keep_counted_answers(reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_FALSE(counted_answers_kept());
        EXPECT_EQ(tally_list.head, nullptr); // a report run later starts afresh
        close_board();
    }
    // Once kept, the answers are not read again.
    write_file("qorprsps.txt", good);
    open_board();
    std::string reason;
    ASSERT_TRUE(keep_counted_answers(reason));
    // With the file gone, a second reading would fail, so success shows that the kept answers are
    // used.
    std::filesystem::remove("qorprsps.txt");
    EXPECT_TRUE(keep_counted_answers(reason));
    // The pattern takes Pizza whatever its letter case; the one line with codes M and P makes
    // total, male and paid 1 each.
    QuestionPreview preview = preview_question("FOOD    01 p*");
    EXPECT_EQ(entries_text(preview.tally, 0), "p*|1,1,1\n");
    close_board();
}

} // namespace
