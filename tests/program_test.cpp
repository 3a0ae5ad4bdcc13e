/*
 * Runs the whole program inside the test process and checks exit statuses, the written report, the
 * screen and the program-wide state. The fixture writes one response and one template into a
 * scratch directory, so the counts of a batch report are known. run() hands program_main a command
 * line and turns its exit into a returned status. The error window's row is caught while the
 * program waits for a key, since the screen is given back afterwards. The last test changes pieces
 * of state one by one and checks that reset_program_state undoes them.
 */
#include "program/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/screen_images.h"
#include "console/video.h"
#include "console/windows.h"
#include "engine/engine_reports.h"
#include "engine/tally.h"
#include "msgfile/mcv_writer.h"
#include "outputs/tally_export.h"
#include "platform/exit_status.h"
#include "platform/screen.h"
#include "screens/main_menu.h"
#include "screens/template_editor.h"
#include "support/exit_capture.h"
#include "support/fatal_error.h"
#include "support/program_lifetime.h"
#include "support/scratch_directory.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"
#include "widgets/line_editor.h"
#include "widgets/selection_menu.h"

namespace {

using namespace std::string_literals;

struct ProgramTest : ::testing::Test {
    ScratchDirectory scratch;
    ProgramTest() {
        McvContents contents;
        // The s suffix keeps the NUL in each message; built from a plain literal, the string would
        // end before it.
        contents.messages.assign(214, {"\0"s});
        contents.messages[4] = {"FOOD\0"s};
        write_mcv_file("qorpolls.mcv", contents);
        char line[80];
        // Fixed columns: the name in 0 to 7, the number in 8 and 9, the user from 11 to 40, the
        // code M P in 41 to 43 and the answer from 45. The line is 52 bytes with its line end,
        // within the 80.
        std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\r\n", "FOOD", 1, "SYSOP", "M P",
                      "Pizza");
        write_file("qorprsps.txt", line);
        // Pizza falls under the pattern p*, which is why the report is expected to list p* and not
        // the answer's own text.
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
        // One response of one gives 1(100) in the first count column, which is Male; the name is
        // padded to 8 characters before the blank and the number.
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
    // Each command line misses the batch form in one way: no argument, one too many, a slash for
    // the dash, or extra characters.
    for (const auto& arguments : command_lines) {
        EXPECT_EQ(run(arguments), exit_normal);
        EXPECT_FALSE(std::filesystem::exists("QORPLRPT.TXT"));
    }
}

TEST_F(ProgramTest, TheScreenIsGivenBackAsItWasWithTheNormalCursor) {
    std::uint8_t* cells = platform::video_cells();
    // The product wraps at 256, and since 7 is odd, 256 neighbouring cells all differ, so a
    // shifted or partly restored screen shows.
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
    // report_failure is called without program_main here, so the hooks that lead to the error
    // window must be set first.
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

// Every piece of program-wide state that a run changes: changed, it shows; after
// reset_program_state it is as at start-up again.
TEST_F(ProgramTest, ResetPutsEveryPieceOfStateBack) {
    ProgramLifetimeMemory kept;
    const ScreenImage colour_main_image = main_image;
    static int pauses = 0;
    platform::set_pause_hook([](int) { ++pauses; });
    static const QuestionnaireTally* counted = nullptr;
    // change() moves one piece away from its start-up value; back() tells whether it is there
    // again, sometimes by running the part of the program that uses it.
    struct Piece {
        const char* name;
        std::function<void()> change;
        std::function<bool()> back;
        bool safe_when_changed = true; // back() may run on the changed state
    } const pieces[] = {
        {"cursor shape history",
         [] {
             set_cursor_shape(CursorShape::hidden);
             set_cursor_shape(CursorShape::half_block);
         },
         [] {
             const bool shown = get_cursor_shape() == CursorShape::underline;
             restore_cursor_shape();
             return shown && get_cursor_shape() == CursorShape::underline;
         }},
        {"window animation", [] { console.animate_windows = 0; },
         [] { return console.animate_windows == 1; }},
        {"window origin", [] { set_window_origin(5, 6); },
         [] { return window_origin_column() == 0 && window_origin_row() == 0; }},
        {"output position",
         [] {
             console.output = {7, 8};
         },
         [] { return console.output.column == 0 && console.output.row == 0; }},
        {"monochrome images",
         [] {
             color_display = 0;
             convert_image_to_mono(&main_image);
         },
         [&] {
             return color_display == 1 && std::memcmp(main_image.cells, colour_main_image.cells,
                                                      sizeof main_image.cells) == 0;
         }},
        {"first main menu", [] { main_menu(); },
         [] {
             // Drawing the menu uses up its first time, so back() itself changes the state it
             // checks.
             pauses = 0;
             main_menu();
             return pauses > 1; // grew from its centre
         }},
        {"menu attributes", [] { main_menu(); },
         [] { return menu_highlight_attr == 0x70 && menu_normal_attr == 0x1F; }},
        {"line editor key", [] { pending_key = key_enter; }, [] { return pending_key == 0; }},
        {"question chosen",
         [] {
             current_index = 2;
             current_question = 5;
         },
         [] { return current_index == 0 && current_question == 0; }},
        // A PgUp left over would make the next walk start by going back from
        // no question at all.
        {"PgUp requested",
         [] {
             char text[] = "";
             template_key_filter(key_page_up, text);
         },
         [] {
             start_up(false);
             edit_templates();
             return current_question == 0;
         },
         false}, // it would edit the field of question 0, before the table
        {"fatal report under way", [] { exit_status_of([] { fatal_error("first"); }); },
         [] { return exit_status_of([] { fatal_error("second"); }) == exit_fatal; }},
        // Records are never released: the questionnaire of the run before can
        // still be read, and nothing must tell its template entries any more.
        {"template entries",
         [] {
             // The tally is built with remember_template_entries so that the export finds a
             // pattern before the reset.
             start_up(false);
             build_tally(remember_template_entries);
             counted = tally_list.head;
         },
         [] { return !export_question(*counted, 0).entries.at(0).pattern; }},
    };
    for (const Piece& piece : pieces) {
        reset_program_state();
        piece.change();
        if (piece.safe_when_changed) {
            // A back() that is true here could not notice a missing reset, and its later success
            // would prove nothing.
            EXPECT_FALSE(piece.back()) << piece.name << " does not show its change";
            // back() may itself have altered the state, as restore_cursor_shape does, so the
            // change is made again before the reset under test.
            piece.change();
        }
        reset_program_state();
        EXPECT_TRUE(piece.back()) << piece.name;
    }
    // The hook is program-wide and would go on counting in later tests.
    platform::set_pause_hook(nullptr);
}

} // namespace
