#include "program/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/video.h"
#include "engine/engine_reports.h"
#include "msgfile/mcv_writer.h"
#include "platform/exit_status.h"
#include "platform/screen.h"
#include "support/exit_capture.h"
#include "support/program_lifetime.h"
#include "support/scratch_directory.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"

namespace {

using namespace std::string_literals;

struct ProgramTest : ::testing::Test {
    ScratchDirectory scratch;
    ProgramTest() {
        McvContents contents;
        contents.messages.assign(214, {"\0"s});
        contents.messages[4] = {"FOOD\0"s};
        write_mcv_file("qorpolls.mcv", contents);
        char line[80];
        std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\r\n", "FOOD", 1, "SYSOP", "M P",
                      "Pizza");
        write_file("qorprsps.txt", line);
        write_file("QORPLRPT.SPC", "FOOD    01 p* *\r\n");
    }

    int run(std::vector<const char*> arguments) {
        ProgramLifetimeMemory kept; // several runs in one process
        arguments.insert(arguments.begin(), "qorplrpt");
        return exit_status_of([&] {
            program_main(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
        });
    }

    void expect_batch_report(const char* argument) {
        EXPECT_EQ(run({argument}), exit_normal);
        std::string report = read_file("QORPLRPT.TXT");
        EXPECT_NE(report.find("FOOD     01   p* ...........    1(100)"), std::string::npos)
            << report;
    }
};

TEST_F(ProgramTest, MinusRWritesTheReportAndEnds) {
    expect_batch_report("-R");
}
TEST_F(ProgramTest, MinusRInLowerCaseToo) {
    expect_batch_report("-r");
}

TEST_F(ProgramTest, AnyOtherCommandLineIsInteractiveAndEscapeWritesNothing) {
    // Without a terminal the main menu reads ESC at once.
    const std::vector<std::vector<const char*>> command_lines = {{}, {"-R", "x"}, {"/R"}, {"-Rx"}};
    for (const auto& arguments : command_lines) {
        EXPECT_EQ(run(arguments), exit_normal);
        EXPECT_FALSE(std::filesystem::exists("QORPLRPT.TXT"));
    }
}

TEST_F(ProgramTest, TheScreenIsGivenBackAsItWasWithTheNormalCursor) {
    std::uint8_t* cells = platform::video_cells();
    for (int i = 0; i < screen_bytes; ++i) cells[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> before(cells, cells + screen_bytes);
    EXPECT_EQ(run({"-R"}), exit_normal);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), platform::video_cells()));
    EXPECT_EQ(get_cursor_column(), 0);
    EXPECT_EQ(get_cursor_row(), 24);
    EXPECT_EQ(get_cursor_shape(), CursorShape::underline);
}

std::string error_row;
void keep_error_row() {
    error_row = screen_text_columns(10, 24, 31);
}

// A failure of the engine reaches the program's error window: the message there
// and on standard error with its detail, a key, the screen given back, status 1.
TEST(ProgramFailure, TheEnginesFailureShowsTheErrorWindowAndEndsWithStatus1) {
    install_program_hooks();
    observe_key_reads(keep_error_row);
    testing::internal::CaptureStderr();
    int status = exit_status_of([] { report_failure("   Bad QORPRSPS.TXT file!", "line 3"); });
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, exit_error);
    EXPECT_EQ(error_row, "│   Bad QORPRSPS.TXT file!    │");
    EXPECT_EQ(errors, "Bad QORPRSPS.TXT file! (line 3)\n");
    EXPECT_EQ(get_cursor_shape(), CursorShape::underline);
}

TEST_F(ProgramTest, AMissingResponsesFileEndsWithTheErrorStatus) {
    std::filesystem::remove("qorprsps.txt");
    EXPECT_EQ(run({"-R"}), exit_error);
    EXPECT_FALSE(std::filesystem::exists("QORPLRPT.TXT"));
}

} // namespace
