#include "engine/engine_reports.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/exit_status.h"
#include "support/exit_capture.h"

namespace {

struct Thrown {
    std::string message;
    int status;
};

void throw_failure(const char* message, const char*, int status) {
    throw Thrown{message, status};
}

// With no record installed a failure is a line on standard error and the error
// status; none of the program's windows is involved.
TEST(EngineReports, WithoutARecordAFailureEndsOnStandardError) {
    EXPECT_EQ(engine_reports().progress, nullptr);
    testing::internal::CaptureStderr();
    int status = exit_status_of([] { report_failure("   Bad qorprsps.txt file!", "line 2"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad qorprsps.txt file! (line 2)\n");
    EXPECT_EQ(status, exit_error);
}

// A record installed for a while (the preview's) takes the failures, and the one
// before is back when it ends, also when it ends by the failure's exception.
TEST(EngineReports, AnInstalledRecordTakesTheFailuresAndGivesBackTheOneBefore) {
    try {
        EngineReportsInstalled reports({nullptr, throw_failure});
        report_out_of_memory();
    } catch (const Thrown& thrown) {
        EXPECT_EQ(thrown.message, out_of_memory_text);
        EXPECT_EQ(thrown.status, exit_error);
    }
    EXPECT_NE(engine_reports().failure, throw_failure);
    testing::internal::CaptureStderr();
    EXPECT_EQ(exit_status_of([] { report_out_of_memory(); }), exit_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "OUT OF MEMORY ERROR!\n");
}

} // namespace
