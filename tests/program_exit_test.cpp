/*
 * Checks how a run ends: the status that a caught exit reports, the trimmed error lines on
 * standard error and the status that the process itself returns.
 */
#include "platform/program_exit.h"

#include "support/exit_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramExit, HookSeesTheStatusFirst) {
    EXPECT_EQ(exit_status_of([] { platform::exit_program(90); }), 90);
    EXPECT_FALSE(platform::terminal_in_use());
}

TEST(ProgramExit, ErrorTextGoesToStandardErrorWithoutLeadingBlanks) {
    ::testing::internal::CaptureStderr();
    platform::report_error_text("  Can't open qorprsps.txt!");
    platform::report_error_text("      OUT OF MEMORY ERROR!");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Can't open qorprsps.txt!\nOUT OF MEMORY ERROR!\n");
}

TEST(ProgramExit, EndsWithTheStatus) {
    // The statement really ends its process, so it runs in a death-test child.
    EXPECT_EXIT(platform::exit_program(80), ::testing::ExitedWithCode(80), "");
}

} // namespace
