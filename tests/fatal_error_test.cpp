/*
 * Lets the program die of a fatal error and checks the log CATASTRO.TXT, the box on the screen and
 * the exit status. Each report runs in the child process of EXPECT_EXIT, so its screen is lost to
 * the test unless it is written down. For that, dump_and_exit is installed as the exit hook before
 * the report starts; it saves the screen to screen.txt, and read_outcome loads that file in the
 * parent.
 */
#include "support/fatal_error.h"

#include "console/video.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/program_exit.h"
#include "program/program.h"
#include "support/console_reset.h"
#include "support/scratch_directory.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

using namespace std::string_literals;

// The screen, the cursor and the bell as a report left them, written by the
// report's own process at its exit.
struct Outcome {
    // A text row is UTF-8, so its byte offsets are not columns. An attribute row has two
    // hexadecimal digits for each cell.
    std::vector<std::string> rows, attributes;
    int cursor_column = -1, cursor_row = -1, cursor_start = -1, bells = -1, next_key = -1;
};

// Runs in the dying process with the status the report chose. The order of the lines and numbers
// here must match read_outcome.
void dump_and_exit(int status) {
    std::string dump;
    for (int row = 0; row < 25; ++row) dump += screen_text_row(row) + "\n";
    for (int row = 0; row < 25; ++row) dump += screen_attribute_row(row) + "\n";
    // The last number is the next key still waiting, which shows whether the report took one
    // itself.
    dump += std::to_string(get_cursor_column()) + " " + std::to_string(get_cursor_row()) + " " +
            std::to_string(platform::cursor_start_line()) + " " +
            std::to_string(platform::bells_rung()) + " " + std::to_string(platform::wait_key()) +
            "\n";
    write_file("screen.txt", dump);
    // _Exit ends the process at once, without exit handlers or static destructors, and passes the
    // status on to EXPECT_EXIT.
    std::_Exit(status);
}

Outcome read_outcome() {
    std::istringstream in(read_file("screen.txt"));
    Outcome outcome;
    std::string line;
    for (int row = 0; row < 25 && std::getline(in, line); ++row) outcome.rows.push_back(line);
    for (int row = 0; row < 25 && std::getline(in, line); ++row) outcome.attributes.push_back(line);
    in >> outcome.cursor_column >> outcome.cursor_row >> outcome.cursor_start >> outcome.bells >>
        outcome.next_key;
    return outcome;
}

// The glyphs of a box row's text area (columns 12 to 70), trailing blanks cut.
std::string box_text(const Outcome& outcome, int row) {
    const std::string& utf8 = outcome.rows.at(row);
    std::string text;
    int column = 0;
    for (std::size_t i = 0; i < utf8.size(); ++column) {
        // The lead byte tells how many bytes the glyph has, so the three bytes of a block
        // character count as one column.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        if (column >= 12 && column <= 70) text += utf8.substr(i, length);
        i += length;
    }
    // In a blank row nothing is found, and npos + 1 is 0, so the whole text is erased.
    return text.erase(text.find_last_not_of(' ') + 1);
}

int attribute_at(const Outcome& outcome, int column, int row) {
    // Column 7 is at characters 14 and 15 of the row.
    return std::stoi(outcome.attributes.at(row).substr(column * 2, 2), nullptr, 16);
}

class FatalError : public ::testing::Test {
  protected:
    ScratchDirectory scratch;
    const platform::LocalTime time{2026, 12, 15, 2, 13, 44};

    void SetUp() override {
        reset_program_state();
        // The fixed time gives every report the stamp 15-DEC-26 02:13:44.
        platform::set_fixed_time(&time);
    }
    void TearDown() override { platform::set_fixed_time(nullptr); }

    // A polls message file whose message 14 has just been read.
    static void read_a_message() {
        McvContents contents;
        // Twenty messages make number 14 a valid one. The report takes its context line from the
        // last message read, so the file has to be opened and the message read before the failure.
        for (int n = 0; n < 20; ++n) contents.messages.push_back({"text\0"s});
        ASSERT_TRUE(write_mcv_file("qorpolls.mcv", contents));
        reserve_message_buffer(2048);
        inimsg("qorpolls.mcv");
        read_message(14);
    }
};

TEST_F(FatalError, LogsTheMessageAndWhereItHappened) {
    EXPECT_EXIT(
        {
            read_a_message();
            platform::set_exit_hook(dump_and_exit);
            fatal_error("MESSAGE NUMBER %d OUT OF RANGE IN %s", 25, "qorpolls.mcv");
        },
        ::testing::ExitedWithCode(90), "MESSAGE NUMBER 25 OUT OF RANGE IN qorpolls.mcv");
    EXPECT_EQ(read_file("CATASTRO.TXT"),
              "15-DEC-26 02:13:44 MESSAGE NUMBER 25 OUT OF RANGE IN qorpolls.mcv\r\n"
              ",MSG:qorpolls.mcv/14\r\n");
    const Outcome outcome = read_outcome();
    const std::vector<std::string> texts = {
        "15-DEC-26 02:13:44", "MESSAGE NUMBER 25 OUT OF RANGE IN qorpolls.mcv",
        ",MSG:qorpolls.mcv/14", "", "Unexpected exit, no recovery method supplied..."};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(box_text(outcome, 10 + i), texts[i]) << 10 + i;
    // Seven blanks and three glyphs of three bytes each make 16 bytes, which cover ten columns.
    EXPECT_EQ(outcome.rows[8].substr(0, 16), "       █▀▀");
    // 0xDE is 0x5E with the blink bit 0x80 set.
    EXPECT_EQ(attribute_at(outcome, 7, 8), 0xDE);
    EXPECT_EQ(attribute_at(outcome, 9, 9), 0x4E);
    EXPECT_EQ(attribute_at(outcome, 12, 14), 0x4F);
    EXPECT_EQ(attribute_at(outcome, 9, 17), 0x07); // the shadow
    EXPECT_EQ(outcome.bells, 1);
    EXPECT_EQ(outcome.cursor_column, 0);
    EXPECT_EQ(outcome.cursor_row, 23);
    EXPECT_EQ(outcome.cursor_start, 0x06); // underline
}

TEST_F(FatalError, WithoutAMessageReadThereIsNoContextLine) {
    EXPECT_EXIT(
        {
            platform::set_exit_hook(dump_and_exit);
            fatal_error("CANNOT FIND \"%s\"", "qorpolls.mcv");
        },
        ::testing::ExitedWithCode(90), "CANNOT FIND \"qorpolls.mcv\"");
    EXPECT_EQ(read_file("CATASTRO.TXT"), "15-DEC-26 02:13:44 CANNOT FIND \"qorpolls.mcv\"\r\n");
    const Outcome outcome = read_outcome();
    // The row of the context line stays blank, and the closing line keeps its place in row 14.
    EXPECT_EQ(box_text(outcome, 12), "");
    EXPECT_EQ(box_text(outcome, 14), "Unexpected exit, no recovery method supplied...");
    // No bell here, while the report with a context line rings once.
    EXPECT_EQ(outcome.bells, 0);
}

TEST_F(FatalError, LineFeedsInTheMessageAreLoggedAsCrLf) {
    EXPECT_EXIT(
        {
            platform::set_exit_hook(dump_and_exit);
            fatal_error("SPR OVERSIZE: \"%s\"", "two\nlines");
        },
        ::testing::ExitedWithCode(90), "");
    EXPECT_EQ(read_file("CATASTRO.TXT"), "15-DEC-26 02:13:44 SPR OVERSIZE: \"two\r\nlines\"\r\n");
}

TEST_F(FatalError, LogThatCannotBeOpenedIsShownInTheBox) {
    // A directory of the same name makes it impossible to open the log for writing. Both attempts
    // then show in the box, and the exit status is still 90.
    std::filesystem::create_directory("CATASTRO.TXT");
    EXPECT_EXIT(
        {
            platform::set_exit_hook(dump_and_exit);
            fatal_error("CANNOT FIND \"%s\"", "qorpolls.mcv");
        },
        ::testing::ExitedWithCode(90), "");
    const Outcome outcome = read_outcome();
    EXPECT_EQ(box_text(outcome, 12), "(Can't open CATASTRO.TXT)");
    EXPECT_EQ(box_text(outcome, 13), "(Can't re-open CATASTRO.TXT)");
    EXPECT_EQ(box_text(outcome, 14), "Unexpected exit, no recovery method supplied...");
}

TEST_F(FatalError, OutOfMemoryWaitsForAKeyAndLogsNoContext) {
    EXPECT_EXIT(
        {
            read_a_message();
            platform::queue_keys({'x', 'y'});
            platform::set_exit_hook(dump_and_exit);
            out_of_memory();
        },
        ::testing::ExitedWithCode(90), "There is not enough memory to continue.");
    // A message has been read here too, yet the context line is left out.
    EXPECT_EQ(read_file("CATASTRO.TXT"),
              "15-DEC-26 02:13:44 There is not enough memory to continue.\r\n");
    const Outcome outcome = read_outcome();
    const std::vector<std::string> texts = {
        "15-DEC-26 02:13:44", "There is not enough memory to continue.",
        "Please either reduce your memory requirements", "or install more memory, and try again.",
        "Unexpected exit, no recovery method supplied..."};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(box_text(outcome, 10 + i), texts[i]) << 10 + i;
    EXPECT_EQ(attribute_at(outcome, 7, 8), 0x5E); // the outer frame does not blink
    EXPECT_EQ(attribute_at(outcome, 12, 14), 0x4E);
    EXPECT_EQ(outcome.next_key, 'y');
    EXPECT_EQ(outcome.bells, 0);
}

TEST_F(FatalError, MonochromeBoxIsBrightWhiteOnBlack) {
    EXPECT_EXIT(
        {
            color_display = 0;
            platform::set_exit_hook(dump_and_exit);
            fatal_error("CANNOT FIND \"%s\"", "qorpolls.mcv");
        },
        ::testing::ExitedWithCode(90), "");
    const Outcome outcome = read_outcome();
    for (int row = 8; row <= 16; ++row)
        for (int column = 7; column <= 73; ++column) {
            // The outer frame is one row high at the top and bottom but two columns wide at the
            // sides, 7 and 8 on the left and 72 and 73 on the right. It has the blink bit, the
            // inside has not.
            const bool outer = row == 8 || row == 16 || column <= 8 || column >= 72;
            EXPECT_EQ(attribute_at(outcome, column, row), outer ? 0x8F : 0x0F)
                << column << "," << row;
        }
}

// A report that starts while one is under way asks for a reboot and stops.
TEST_F(FatalError, NestedReportShowsTheRebootBanner) {
    EXPECT_EXIT(
        {
            platform::set_exit_hook([](int status) {
                // The first report reaches the hook with status 90, and the hook starts a second
                // one while the first is unfinished. That one ends with status 80, so the hook
                // runs again and this time goes on to the dump.
                if (status == 90) fatal_error("SECOND");
                dump_and_exit(status);
            });
            fatal_error("FIRST");
        },
        ::testing::ExitedWithCode(80), "");
    // The second message is not logged.
    EXPECT_EQ(read_file("CATASTRO.TXT"), "15-DEC-26 02:13:44 FIRST\r\n");
    const Outcome outcome = read_outcome();
    EXPECT_EQ(outcome.rows[1].substr(0, 21), std::string(21, ' '));
    // The banner is 39 columns wide, although each arrow takes three bytes, so 20 blanks follow it
    // to column 79.
    EXPECT_EQ(outcome.rows[1].substr(21),
              "►►► YOU SHOULD REBOOT YOUR COMPUTER ◄◄◄" + std::string(80 - 21 - 39, ' '));
    EXPECT_EQ(attribute_at(outcome, 21, 1), 0x4E);
    EXPECT_EQ(outcome.cursor_row, 23);
}

} // namespace
