#include "engine/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/backward_file.h"
#include "engine/engine_reports.h"
#include "engine/line_buffer.h"
#include "engine/response_line_scanner.h"
#include "engine/response_rules.h"
#include "engine/tally.h"
#include "platform/exit_status.h"
#include "platform/screen.h"
#include "program/program.h"
#include "screens/status_windows.h"
#include "support/batch_block_size.h"
#include "support/exit_capture.h"
#include "support/reference_tally.h"
#include "support/response_lines.h"
#include "support/scratch_directory.h"

namespace {

TEST(ExpandTabs, PadsToEightColumnStopsWhileTheTextFits) {
    struct Case {
        const char* text;
        int size;
        const char* expanded;
    } cases[] = {
        {"a\tb", 255, "a       b"},
        {"\tx", 255, "        x"},
        {"1234567\tx", 255, "1234567 x"},
        {"12345678\tx", 255, "12345678        x"},
        {"a\t\tb", 255, "a               b"},
        {"ab\tc", 4, "ab\tc"},          // 2 more blanks would not fit in 4 bytes
        {"ab\tc", 11, "ab      c"},     // 9 characters and the NUL fit exactly
        {"ab\tc\td", 11, "ab\tc    d"}, // the first tab does not fit, the second does
        {"", 255, ""},
    };
    for (const Case& c : cases) {
        char text[255];
        std::strcpy(text, c.text);
        expand_tabs(text, c.size);
        EXPECT_STREQ(text, c.expanded) << "size " << c.size;
    }
}

TEST(ReadResponses, LineShapesThatStillCount) {
    ScratchDirectory scratch;
    std::string tabbed = "Q\t" + response("Q", 1, "U1", "M P", "tab before the answer").substr(8);
    tabbed.insert(tabbed.size() - 1, "\r");
    std::string long_id = response("Q", 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123FP", "M M", "answer");
    std::string last = response("Q", 5, "U5", "M P", "no line feed");
    write_file("qorprsps.txt", tabbed + response("Q", 2, "U2", "  P", "") + long_id +
                                   response("Q", 4, "U4", "F P", "") + "short\n\n" +
                                   last.substr(0, last.size() - 1));
    read_responses();
    EXPECT_EQ(entries_of("Q       ", 1), (Entries{{"tab before the answer", {1, 1, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 2), (Entries{{"", {1, 1, 1}}})); // one code: payment
    // The 31-character word gives the user-ID and both codes: female and paid.
    EXPECT_EQ(entries_of("Q       ", 3),
              (Entries{{long_id.substr(45, long_id.size() - 46), {1, 0, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 4), (Entries{{"", {1, 0, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 5), (Entries{{"no line feed", {1, 1, 1}}}));
}

// A control character in a line's first eleven characters is acted on when its
// progress is shown, also in a block whose other lines are all plain; without a
// terminal no progress is shown.
TEST(ReadResponses, ProgressActsOnControlCharacters) {
    ScratchDirectory scratch;
    std::string bytes = response("FIRST", 1, "U0", "M P", "yes");
    bytes += response("Q\aQ", 1, "U1", "M P", "yes");
    for (int i = 0; i < 500; ++i) bytes += response("PLAIN", 1, "U2", "M P", "yes");
    write_file("qorprsps.txt", bytes);
    int bells = platform::bells_rung();
    install_program_hooks();
    int shown = progress_visible() ? 1 : 0; // not without a terminal
    read_responses();
    EXPECT_EQ(platform::bells_rung(), bells + shown);
    install_engine_reports({show_progress, engine_reports().failure});
    read_responses();
    EXPECT_EQ(platform::bells_rung(), bells + shown + 1);
}

TEST(ReadResponses, BadLinesAndMissingFilesEndInTheErrorWindow) {
    ScratchDirectory scratch;
    const std::string bad[] = {
        "just a comment\n",
        response("Q", 0, "U", "M P", "x"),
        response("Q", 21, "U", "M P", "x"),
        "QQQQQQQQ 01 USER\n", // three fields
        response("Q", 1, "U", "M P", "x") + "QQQQQQQQ -1 USER M P\n",
    };
    for (const std::string& bytes : bad) {
        write_file("qorprsps.txt", bytes);
        EXPECT_EQ(exit_status_of([] { read_responses(); }), exit_error) << bytes;
    }
    std::remove("qorprsps.txt");
    EXPECT_EQ(exit_status_of([] { read_responses(); }), exit_error);
}

} // namespace
