// The calling thread's reporting record (engine_reports.h). A thread that has
// installed none reports a failure as the program's error text on standard
// error and ends with the status: what the engine's tools and tests need, with no
// screen to show it on.
#include "engine/engine_reports.h"

#include <cstdio>
#include <cstdlib>

#include "platform/exit_status.h"
#include "platform/program_exit.h"

const char* const out_of_memory_text = "      OUT OF MEMORY ERROR!";

namespace {

void failure_on_standard_error(const char* message, const char* detail, int status) {
    write_failure_text(message, detail);
    platform::exit_program(status);
}

thread_local EngineReports installed{nullptr, failure_on_standard_error};

} // namespace

void install_engine_reports(const EngineReports& reports) {
    installed = reports;
}

const EngineReports& engine_reports() {
    return installed;
}

EngineReportsInstalled::EngineReportsInstalled(const EngineReports& reports) : before(installed) {
    installed = reports;
}

EngineReportsInstalled::~EngineReportsInstalled() {
    installed = before;
}

void report_failure(const char* message, const char* detail) {
    installed.failure(message, detail, exit_error);
    // A failure function that returned would let the run go on with what failed.
    std::abort();
}

void write_failure_text(const char* message, const char* detail) {
    if (detail == nullptr) {
        platform::report_error_text(message);
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s (%s)", message, detail);
    platform::report_error_text(text);
}

void report_out_of_memory() {
    report_failure(out_of_memory_text);
}
