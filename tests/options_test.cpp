/*
 * Checks how an option is read from the last word of a message and how that decides between colour
 * and monochrome display. The fixture keeps a polls file open below, because choose_display opens
 * a second message file for its option and must leave the first one current again. Both files
 * share one message buffer, so a text read earlier is overwritten by the option.
 */
#include "msgfile/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/video.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/screen.h"
#include "support/fatal_capture.h"
#include "support/scratch_directory.h"

namespace {

using namespace std::string_literals;

void write_messages(const char* name, const std::vector<std::string>& texts) {
    McvContents contents;
    for (const std::string& text : texts) contents.messages.push_back({text + '\0'});
    ASSERT_TRUE(write_mcv_file(name, contents));
}

// Spaces, tabs and line ends separate words, but those after the last word stay in the result: "x
// COLOR " gives "COLOR " at offset 2. A text without a word gives its own start.
TEST(Options, LastWordKeepsWhatFollowsIt) {
    const struct {
        const char* text;
        std::size_t start;
    } cases[] = {
        {"", 0},           {"COLOR", 0},    {"Display COLOR", 8}, {"a\tb", 2},
        {"COLOR \r\n", 0}, {"x COLOR ", 2}, {"   ", 0},           {" COLOR", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(last_word(c.text) - c.text, c.start) << c.text;
}

struct OptionsTest : ::testing::Test {
    ScratchDirectory scratch;
    MessageFile* polls = nullptr;

    void SetUp() override {
        write_messages("qorpolls.mcv", {"polls 0", "polls 1"});
        reserve_message_buffer(2048);
        polls = inimsg("qorpolls.mcv");
    }
    // The destructor body runs before the members are destroyed, so the file is closed while the
    // scratch directory still exists.
    ~OptionsTest() override { close_message_file(polls); }

    // The display choice with this option message 1 in "bbskrel.mcv".
    int display_for(const std::string& value) {
        write_messages("BBSKREL.MCV", {"label", value});
        choose_display();
        return color_display;
    }
};

TEST_F(OptionsTest, TheOptionIsTheLastWordComparedExactly) {
    write_messages("host.mcv", {"", "COLOR", "AUTO", "color", "", "   ", "Display COLOR", "COLOR ",
                                "COLOR\r\n", "AUTOMATIC"});
    MessageFile* host = inimsg("host.mcv");
    // The result counts from 1, and 0 means no match. "Display COLOR" matches by its last word,
    // while "COLOR " fails because its trailing blank is compared too. Entry 0 is not used, as the
    // loop starts at message 1.
    const int expected[] = {0, 1, 2, 0, 0, 0, 1, 0, 0, 0};
    for (std::int16_t n = 1; n < 10; ++n) {
        EXPECT_EQ(option_index(n, {"COLOR", "AUTO"}), expected[n]) << n;
    }
    EXPECT_EQ(option_index(1, {}), 0);
    // Message 2 is "AUTO", which is listed twice; the first position wins.
    EXPECT_EQ(option_index(2, {"AUTO", "COLOR", "AUTO"}), 1);
    close_message_file(host);
    pop_message_file();
}

TEST_F(OptionsTest, OnAMonochromeAdapterOnlyColorGivesColour) {
    platform::set_video_mode(7);
    const struct {
        std::string value;
        int color;
    } cases[] = {{"COLOR", 1}, {"AUTO", 0}, {"color", 0}, {"", 0}, {"MONO", 0}};
    for (const auto& c : cases) EXPECT_EQ(display_for(c.value), c.color) << c.value;
    std::remove("BBSKREL.MCV");
    // Starts from the opposite value, so the 0 below must have been set by the call. Without a
    // file the adapter decides.
    color_display = 1;
    choose_display();
    EXPECT_EQ(color_display, 0);
}

TEST_F(OptionsTest, OnAColourAdapterAutoGivesColour) {
    platform::set_video_mode(3);
    const struct {
        std::string value;
        int color;
    } cases[] = {{"COLOR", 1}, {"AUTO", 1}, {"Display AUTO", 1}, {"AUTO ", 0}, {"   ", 0}};
    for (const auto& c : cases) EXPECT_EQ(display_for(c.value), c.color) << c.value;
    // A missing file is not the same as an unknown word: on this adapter the word gives
    // monochrome, but no file gives colour.
    std::remove("BBSKREL.MCV");
    std::filesystem::create_directory("bbskrel.mcv"); // a directory is not the file
    color_display = 0;
    choose_display();
    EXPECT_EQ(color_display, 1);
}

TEST_F(OptionsTest, AfterTheChoiceThePollsFileIsCurrentAgain) {
    // The pointer leads into the shared buffer, so its text lasts only until the next read from
    // either file.
    char* buffer = read_message(0);
    display_for("COLOR");
    EXPECT_STREQ(buffer, "COLOR"); // the buffer still holds the option
    EXPECT_STREQ(read_message(1), "polls 1");
    EXPECT_STREQ(last_message_tag(), "MSG:qorpolls.mcv/1");
}

TEST_F(OptionsTest, AHostFileWithoutTheOptionMessageIsFatal) {
    // The file has only message 0. Unlike a missing file, one without message 1 does not fall back
    // to the adapter.
    write_messages("bbskrel.mcv", {"only one"});
    EXPECT_EQ(fatal_message_of([] { choose_display(); }),
              "MESSAGE NUMBER 1 OUT OF RANGE IN bbskrel.mcv");
}

} // namespace
