#include "report/status_windows.h"

#include <gtest/gtest.h>

#include <string>

#include "console/video.h"
#include "support/exit_capture.h"
#include "support/exit_status.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"

namespace {

TEST(StatusWindows, ProgressTextsOverwriteEachOtherInTheReadingWindow) {
    show_reading_window();
    EXPECT_EQ(screen_text_columns(8, 28, 23), "┌─ Reading Data ──────┐");
    show_progress("FAVFOOD 01A");
    show_progress("PETS    02");
    show_progress("QUIZ 01 X"); // the ends of the longer texts stay
    EXPECT_EQ(screen_text_columns(10, 28, 23), "│ Reading QUIZ 01 X2A │");
    std::string white_on_cyan;
    for (int i = 0; i < 11; ++i) white_on_cyan += "3F";
    EXPECT_EQ(screen_attribute_row(10).substr(38 * 2, 11 * 2), white_on_cyan);
    show_generating_window();
    EXPECT_EQ(screen_text_columns(10, 28, 23), "│    Please wait...   │");
}

std::string error_row;
void keep_error_row() {
    error_row = screen_text_columns(10, 24, 31);
}

TEST(StatusWindows, TheErrorWindowShowsTheMessageAndEndsWithStatus1) {
    observe_key_reads(keep_error_row);
    testing::internal::CaptureStderr();
    int status = exit_status_of([] { show_error_and_exit("   Bad QORPRSPS.TXT file!"); });
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, exit_error);
    EXPECT_EQ(error_row, "│   Bad QORPRSPS.TXT file!    │");
    EXPECT_EQ(errors, "Bad QORPRSPS.TXT file!\n");
    EXPECT_EQ(get_cursor_shape(), CursorShape::underline);
}

} // namespace
