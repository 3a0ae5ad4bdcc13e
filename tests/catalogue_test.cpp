/*
 * Loads questionnaire names from a polls message file and answer templates from QORPLRPT.SPC, then
 * looks them up, edits them and saves them again. The template file is read in two ways:
 * load_catalogue fills template_table for the questionnaires in the catalogue, while
 * load_template_tallies turns the words into answer entries without needing a catalogue. The
 * catalogue, the table and the tallies are global, so each test first writes its files in a
 * scratch directory and then loads them.
 */
#include "engine/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tally.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "support/exit_capture.h"
#include "support/scratch_directory.h"

namespace {

using namespace std::string_literals;

// A polls message file with questionnaire names in the given slots.
void open_polls_file(const std::vector<std::pair<int, std::string>>& names) {
    McvContents contents;
    contents.messages.assign(214, {"\0"s});
    // Slot n is message 4 + n, so slot 2 fills message 6. The closing NUL is part of the stored
    // text and has to be appended here.
    for (const auto& [slot, name] : names) contents.messages[4 + slot] = {name + '\0'};
    ASSERT_TRUE(write_mcv_file("qorpolls.mcv", contents));
    reserve_message_buffer(2048);
    inimsg("qorpolls.mcv");
}

struct CatalogueTest : ::testing::Test {
    ScratchDirectory scratch;
    // The write failure is set for the whole process, so it is taken back even when a test ends
    // early.
    ~CatalogueTest() override { platform::fail_file_writes_after(-1); }
};

TEST_F(CatalogueTest, NamesComeFromTheFilledSlotsWithoutColourSequences) {
    open_polls_file({{2, "\x1b[1;33mFOOD POLL"}, {7, "PETS"}});
    load_catalogue();
    ASSERT_EQ(catalogue.count, 2);
    // The colour sequence goes first and the rest is cut to eight characters, so the last L of
    // FOOD POLL is lost.
    EXPECT_STREQ(catalogue.names[0], "FOOD POL");
    EXPECT_EQ(catalogue.slots[0], 2);
    EXPECT_STREQ(catalogue.names[1], "PETS");
    EXPECT_EQ(catalogue.slots[1], 7);
    EXPECT_EQ(find_catalogue_index("PETS    "), 1);
    // Letter case and trailing blanks do not count in a lookup, but a shorter name or a leading
    // blank does not match.
    EXPECT_EQ(find_catalogue_index("pets"), 1);
    EXPECT_EQ(find_catalogue_index("Food pol"), 0);
    EXPECT_EQ(find_catalogue_index("PET     "), -1);
    EXPECT_EQ(find_catalogue_index(" PETS   "), -1);
}

TEST_F(CatalogueTest, EmptySlotsGiveNoCatalogueAndNoTemplateTable) {
    open_polls_file({});
    write_file("QORPLRPT.SPC", "FOOD    01 x*\n");
    load_catalogue();
    EXPECT_EQ(catalogue.count, 0);
    EXPECT_EQ(template_table, nullptr);
    // Without a table the save reports success and leaves the file as it was, rather than emptying
    // it.
    EXPECT_TRUE(save_template_file());
    EXPECT_EQ(read_file("QORPLRPT.SPC"), "FOOD    01 x*\n");
}

TEST_F(CatalogueTest, TemplateLinesFillTheTableOfKnownQuestionnaires) {
    open_polls_file({{0, "FOOD"}, {1, "PETS"}});
    std::string long_template(80, 'y');
    std::string long_line = "PETS    05 " + std::string(280, 'z'); // read in two pieces
    // Lines with a question outside 1 to 20, no number or an unknown questionnaire are skipped
    // here, and a second line for the same question replaces the first.
    write_file("qorplrpt.spc", "food    01 pizza* burger^king *\r\n"
                               "FOOD    02 first\r\n"
                               "FOOD    02 second\r\n"
                               "FOOD    21 out of range\n"
                               "FOOD    x1 no number\n"
                               "OTHER   01 not in the catalogue\n"
                               "PETS    07\n"
                               "PETS\t03 a\tb\n"
                               "PETS    04 " +
                                   long_template + "\n" + long_line +
                                   "\n"
                                   "PETS    06 no line feed");
    load_catalogue();
    EXPECT_STREQ(template_field(0, 1), "pizza* burger^king *");
    EXPECT_STREQ(template_field(0, 2), "second");
    EXPECT_STREQ(template_field(1, 7), "");
    EXPECT_STREQ(template_field(1, 3), "a    b"); // tabs expanded: to column 8, then 16
    // A template is cut to 68 characters.
    EXPECT_EQ(template_field(1, 4), long_template.substr(0, 68));
    // The rest of the overlong line, which comes as a second piece, must not be taken for a
    // template line of its own.
    EXPECT_EQ(template_field(1, 5), std::string(68, 'z'));
    EXPECT_STREQ(template_field(1, 6), "no line feed");
    for (int question : {3, 4, 5, 6, 7, 8}) EXPECT_STREQ(template_field(0, question), "");
}

// Takes the question number as the file writes it, from 1, while question_entries counts from 0.
// An unknown questionnaire gives the same empty list as a question without entries, so a test that
// must tell them apart asks find_questionnaire itself.
std::vector<std::string> entry_texts(const char* name, int question) {
    std::vector<std::string> texts;
    QuestionnaireTally* tally = find_questionnaire(name);
    if (tally == nullptr) return texts;
    for (AnswerTally* e : question_entries(*tally, question - 1)) texts.push_back(e->text);
    return texts;
}

TEST_F(CatalogueTest, TemplateWordsBecomeTheFirstAnswerEntries) {
    std::string forty(40, 'w');
    write_file("QORPLRPT.SPC", "FAVFOOD 02 y* n* * y*\r\n"
                               "FAVFOOD 02 George^Washington\r\n"
                               "Pets    01 1 2 3 4 5 6 7 8 9 10 11\n"
                               "LONG    01 " +
                                   forty +
                                   "xyz\n"
                                   "EMPTY   07\n"
                                   "LAST    01 no line feed");
    load_template_tallies();
    // The second line for question 2 adds to the first instead of replacing it, a repeated word is
    // kept, and ^ stands for a blank inside one answer.
    EXPECT_EQ(entry_texts("FAVFOOD ", 2),
              (std::vector<std::string>{"y*", "n*", "*", "y*", "George Washington"}));
    // A question takes ten template words at most, so the 11 is dropped.
    EXPECT_EQ(entry_texts("Pets    ", 1),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // A word of 43 characters is split after 40, and the remaining three become the next entry.
    EXPECT_EQ(entry_texts("LONG    ", 1), (std::vector<std::string>{forty, "xyz"}));
    ASSERT_NE(find_questionnaire("EMPTY   "), nullptr);
    for (int question = 1; question <= 20; ++question)
        EXPECT_TRUE(entry_texts("EMPTY   ", question).empty());
    EXPECT_EQ(entry_texts("LAST    ", 1), (std::vector<std::string>{"no", "line", "feed"}));
    EXPECT_STREQ(tally_list.head->name, "FAVFOOD ");
}

TEST_F(CatalogueTest, BadTemplateLinesEndTheReportRun) {
    // load_catalogue skips a line with question 21, but the report run ends on it with the error
    // status.
    for (const char* line : {"FOOD    21 x*\n", "FOOD    00 x*\n", "just a comment\n"}) {
        write_file("QORPLRPT.SPC", line);
        EXPECT_EQ(exit_status_of(load_template_tallies), exit_error) << line;
    }
}

TEST_F(CatalogueTest, SavingWritesEveryFilledTemplateInCatalogueOrder) {
    open_polls_file({{0, "FOOD"}, {3, "BBSPOLL"}});
    write_file("qorplrpt.spc", "BBSPOLL 20 d w m *\nFOOD    03 pizza* *\nOTHER   01 dropped\n");
    load_catalogue();
    // template_field points into the table itself, so a copy to it is an edit that the next save
    // writes. The text has to fit the field.
    std::strcpy(template_field(0, 1), "y* n*");
    ASSERT_TRUE(save_template_file());
    // The order follows the catalogue and then the question number, not the old file, where
    // BBSPOLL came first. OTHER has no place in the table and so disappears from the file.
    EXPECT_EQ(read_file("qorplrpt.spc"), "FOOD    01 y* n*\r\n"
                                         "FOOD    03 pizza* *\r\n"
                                         "BBSPOLL 20 d w m *\r\n");
    EXPECT_FALSE(std::filesystem::exists("QORPLRPT.SPC")); // the spelling on disk is kept

    // Clears two questionnaires of 20 questions each. A table that exists but is empty does
    // overwrite the file, unlike the case without a catalogue.
    std::memset(template_table, 0, 2 * 20 * template_field_size);
    ASSERT_TRUE(save_template_file());
    EXPECT_EQ(read_file("qorplrpt.spc"), "");
}

TEST_F(CatalogueTest, AFailedSaveKeepsTheOldFile) {
    open_polls_file({{0, "FOOD"}});
    write_file("QORPLRPT.SPC", "FOOD    01 old\r\n");
    load_catalogue();
    std::strcpy(template_field(0, 1), "new");
    // With 0 the very first write fails.
    platform::fail_file_writes_after(0);
    EXPECT_FALSE(save_template_file());
    EXPECT_EQ(read_file("QORPLRPT.SPC"), "FOOD    01 old\r\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison. The exact
    // list also shows that no partly written file stays behind.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"QORPLRPT.SPC", "qorpolls.mcv"}));
}

} // namespace
