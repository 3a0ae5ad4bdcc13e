/*
 * Drives the template editor with queued keys and checks the screens it shows, the template file
 * it writes and the fields it leaves in memory. The fixture makes a temporary directory current,
 * writes a message file with two questionnaires and has the screen copied at each key read. A test
 * calls start, which opens the messages and loads the catalogue, then configure, which queues the
 * keys and runs the editor until it returns. The copies line up with the keys: the first is the
 * questionnaire list and, after a completed run, the last is the closing window.
 */
#include "screens/template_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen_images.h"
#include "console/video.h"
#include "console/windows.h"
#include "engine/catalogue.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screens/main_menu.h"
#include "support/exit_capture.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"
#include "widgets/line_editor.h"

namespace {

namespace fs = std::filesystem;

// The screens the operator answered, one per key read.
std::vector<std::string> screens;

void record_screen() {
    screens.push_back(screen_text());
}

// FOOD in slot 0 with three questions, slot 1 empty, PETS in slot 2 with all
// twenty. The file ends with message 213, so reading a 21st question of PETS
// would be a fatal error.
McvContents polls_messages() {
    McvContents contents;
    contents.messages.assign(214, {std::string(1, '\0')});
    // Adds the NUL that ends each message. Messages not set here hold only that NUL, so FOOD has
    // no text after its third question, message 16.
    auto set = [&](int n, const std::string& text) { contents.messages[n] = {text + '\0'}; };
    set(4, "FOOD");
    set(6, "PETS");
    set(14, "Favourite food?");
    set(15, "Favourite drink?");
    set(16, "Favourite dessert?");
    // PETS is in slot 2, so its questions are messages 54 to 73.
    for (int q = 1; q <= 20; ++q) set(14 + 2 * 20 + q - 1, "Pet question " + std::to_string(q));
    return contents;
}

// Binary mode keeps the CR LF line ends for the comparisons. A missing file gives an empty string
// too, so a test that needs to know the file is absent asks fs::exists.
std::string file_text(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the number from the top row, 10 characters being the length of the label; atoi skips the
// blank, so "Question # 2" gives 2. A screen without the label gives 0, which is no question's
// number.
int shown_question(const std::string& screen) {
    const std::string row0 = screen.substr(0, screen.find('\n'));
    const std::size_t at = row0.find("Question #");
    return at == std::string::npos ? 0 : std::atoi(row0.c_str() + at + 10);
}

class TemplateEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        original_dir = fs::current_path();
        // mkdtemp writes the final name over the X's, so this must be an array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/template_editor_test.XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        ASSERT_TRUE(write_mcv_file("qorpolls.mcv", polls_messages()));
        platform::clear_queued_keys();
        console.animate_windows = 0;
        // Fills the screen with one known byte and saves it as the DOS screen, so that tests can
        // compare video memory with the copy once the editor has returned.
        std::memset(get_video_memory(), 0x07, screen_bytes);
        save_screen(&saved_dos_screen);
        screens.clear();
        observe_key_reads(record_screen);
    }

    // The observer, the write failure setting and the current directory belong to the whole
    // process and would carry over into the next test. The directory is left before it is removed,
    // and the message file is closed only if start opened one.
    void TearDown() override {
        observe_key_reads(nullptr);
        platform::fail_file_writes_after(-1);
        if (messages) close_message_file(messages);
        messages = nullptr;
        fs::current_path(original_dir);
        fs::remove_all(dir);
    }

    // Starts the way the program does, with this template file (none when null).
    void start(const char* template_file = nullptr) {
        // The file has to be there before load_catalogue, which reads its templates into the
        // fields. The temporary stream closes at the end of the statement, so the text is written
        // out by then.
        if (template_file) std::ofstream("QORPLRPT.SPC", std::ios::binary) << template_file;
        reserve_message_buffer(2048);
        messages = inimsg("qorpolls.mcv");
        load_catalogue();
        current_question = 0;
    }

    // All keys are queued before the editor starts. Once they are used up a key read gives ESC, so
    // a list that is too short leaves the editor instead of waiting.
    void configure(const std::vector<KeyCode>& keys) {
        for (KeyCode k : keys) platform::queue_key(k);
        configure_templates();
    }

    bool screen_shown(const char* text) const {
        for (const std::string& s : screens)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path original_dir, dir;
    MessageFile* messages = nullptr;
};

constexpr KeyCode enter = key_enter;

TEST_F(TemplateEditorTest, WalkingPastTheLastQuestionSavesAndConfirms) {
    start();
    // Enter picks FOOD, question 1 gets two patterns, question 2 is passed empty and so gets no
    // line in the file, and question 3 gets x. The k closes the confirmation.
    configure({enter, 'y', '*', ' ', 'n', '*', enter, enter, 'x', enter, 'k'});
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    01 y* n*\r\nFOOD    03 x\r\n");
    ASSERT_FALSE(screens.empty());
    EXPECT_NE(screens.back().find("Template Created!"), std::string::npos) << screens.back();
    EXPECT_NE(screens.back().find("You may now generate a report with this template!"),
              std::string::npos);
    EXPECT_EQ(current_question, 0);
    EXPECT_EQ(std::memcmp(get_video_memory(), saved_dos_screen.cells, screen_bytes), 0)
        << "the DOS screen comes back\n"
        << screen_text();
    EXPECT_EQ(platform::wait_key(), key_escape) << "every key was used";
}

TEST_F(TemplateEditorTest, ShowsTheQuestionnaireAndTheQuestionBeingEdited) {
    start();
    configure({enter, key_page_down, 'a', key_escape});
    ASSERT_GE(screens.size(), 3u);
    // Screen 0 is the list, read by Enter, and screen 1 is question 1, read by Page Down; the a is
    // read on question 2.
    const std::string& second = screens[2];
    EXPECT_NE(second.find("Current Questionnaire:     FOOD"), std::string::npos) << second;
    EXPECT_NE(second.find("Question # 2"), std::string::npos) << second;
    EXPECT_NE(second.find("Favourite drink?"), std::string::npos) << second;
    EXPECT_NE(second.find("Enter template for this question"), std::string::npos) << second;
}

TEST_F(TemplateEditorTest, QuestionTwentyIsTheLastOne) {
    start();
    // One step down reaches PETS, because the empty slot 1 is not in the list. The 19 Enters that
    // follow lead from question 1 to question 20.
    std::vector<KeyCode> keys = {key_down, enter};
    for (int q = 1; q < 20; ++q) keys.push_back(enter);
    keys.insert(keys.end(), {'z', enter, 'k'});
    // A fatal error would end the program; it is caught here, and -1 means that no exit took
    // place.
    const int status = exit_status_of([&] { configure(keys); });
    EXPECT_EQ(status, -1) << "no 21st question is read";
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "PETS    20 z\r\n");
}

TEST_F(TemplateEditorTest, PageKeysMoveBetweenQuestions) {
    struct PageCase {
        const char* name;
        std::vector<KeyCode> keys;  // after picking FOOD
        std::vector<int> questions; // shown at each key read in the editor
        const char* file;
    };
    // In the second case the two Page Downs are read on questions 1 and 2, Page Up on 3, b and
    // Enter on 2, and the last Enter on 3: 1, 2, 3, 2, 2, 3.
    const PageCase cases[] = {
        {"page up on question 1 shows it again",
         {key_page_up, 'a', enter, enter, enter, 'k'},
         {1, 1, 1, 2, 3},
         "FOOD    01 a\r\n"},
        {"page up goes back one",
         {key_page_down, key_page_down, key_page_up, 'b', enter, enter, 'k'},
         {1, 2, 3, 2, 2, 3},
         "FOOD    02 b\r\n"},
        {"page down on the last question saves",
         {enter, enter, 'c', key_page_down, 'k'},
         {1, 2, 3, 3},
         "FOOD    03 c\r\n"},
    };
    start();
    for (const PageCase& c : cases) {
        // Each case starts without templates and without a template file.
        for (int q = 1; q <= 3; ++q) template_field(0, q)[0] = '\0';
        fs::remove("QORPLRPT.SPC");
        screens.clear();
        std::vector<KeyCode> keys = {enter};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        configure(keys);
        std::vector<int> shown;
        // Leaves out the list at the front and the closing window at the end. Adding 1 to i, not
        // taking 1 from the unsigned size, keeps the loop from running when no screen was
        // recorded.
        for (std::size_t i = 1; i + 1 < screens.size(); ++i)
            shown.push_back(shown_question(screens[i]));
        EXPECT_EQ(shown, c.questions) << c.name;
        EXPECT_EQ(file_text("QORPLRPT.SPC"), c.file) << c.name;
    }
}

TEST_F(TemplateEditorTest, HelpThenEscapeLeavesWithoutSaving) {
    start();
    configure({enter, 'a', key_f1, key_escape});
    EXPECT_TRUE(screen_shown("Template Creation Help"));
    EXPECT_FALSE(screen_shown("Template Created!"));
    EXPECT_FALSE(fs::exists("QORPLRPT.SPC"));
    // Leaving by way of the help keeps the typed text, whereas ESC in the field itself puts the
    // earlier text back.
    EXPECT_STREQ(template_field(0, 1), "a") << "the field keeps what was typed";
    EXPECT_EQ(current_question, 0);
}

TEST_F(TemplateEditorTest, HelpThenAnotherKeyGoesOnEditingTheSameField) {
    start();
    // The x only closes the help. The cursor is still on the c, which b overwrites, giving "ab"; a
    // cursor moved to the end would give "acb".
    configure({enter, 'a', 'c', key_left, key_f1, 'x', 'b', enter, enter, enter, 'k'});
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    01 ab\r\n");
}

TEST_F(TemplateEditorTest, EscapeInTheFieldKeepsEarlierQuestionsInMemory) {
    start("FOOD    02 old\r\n");
    configure({enter, 'a', enter, 'b', key_escape});
    EXPECT_FALSE(screen_shown("Template Created!"));
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    02 old\r\n");
    EXPECT_STREQ(template_field(0, 1), "a");
    EXPECT_STREQ(template_field(0, 2), "old") << "the field left with ESC gets its text back";
    // The next completed run writes the earlier edit with its own.
    screens.clear();
    // The new run starts at question 1 again and passes questions 1 and 2 unchanged, so their
    // lines come from the fields in memory.
    configure({enter, enter, enter, 'c', enter, 'k'});
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    01 a\r\nFOOD    02 old\r\nFOOD    03 c\r\n");
}

TEST_F(TemplateEditorTest, SavingWritesEveryQuestionnaire) {
    start("PETS    05 cat* dog*\r\nFOOD    02 old\r\n");
    // Only FOOD is edited, yet the PETS line must survive, since the file is written anew from all
    // fields. Lines come out in catalogue order, so FOOD now precedes PETS.
    configure({enter, 'n', enter, enter, enter, 'k'});
    EXPECT_EQ(file_text("QORPLRPT.SPC"),
              "FOOD    01 n\r\nFOOD    02 old\r\nPETS    05 cat* dog*\r\n");
}

TEST_F(TemplateEditorTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
    start("FOOD    02 old\r\n");
    // Set after start, when the old template file is already on disk, so that the failure hits the
    // save.
    platform::fail_file_writes_after(0);
    configure({enter, 'n', enter, enter, enter, 'k'});
    ASSERT_FALSE(screens.empty());
    const std::string& last = screens.back();
    EXPECT_NE(last.find("Can't save QORPLRPT.SPC!"), std::string::npos) << last;
    EXPECT_EQ(last.find("Template Created!"), std::string::npos) << last;
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    02 old\r\n");
    // The edit stays in memory although the file did not take it.
    EXPECT_STREQ(template_field(0, 1), "n");
    EXPECT_EQ(std::memcmp(get_video_memory(), saved_dos_screen.cells, screen_bytes), 0);
    EXPECT_EQ(platform::wait_key(), key_escape) << "one key closes the window";
}

TEST_F(TemplateEditorTest, EscapeInTheListLeavesTheEditorUnentered) {
    start();
    configure({key_escape});
    EXPECT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Pick one to configure"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("PETS"), std::string::npos) << screens[0];
    EXPECT_EQ(current_question, 0);
}

TEST_F(TemplateEditorTest, OnlyPrintableAsciiIsTyped) {
    start();
    // 0x1F and 0x7F lie just outside the accepted range and 0x82 is beyond ASCII, so all three are
    // dropped; the blank and the tilde are its two ends and are kept.
    configure({enter, 'a', 0x82, 0x7F, '~', 0x1F, ' ', 'b', enter, enter, enter, 'k'});
    EXPECT_EQ(file_text("QORPLRPT.SPC"), "FOOD    01 a~ b\r\n");
}

} // namespace
