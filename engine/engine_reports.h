// How the engine tells whoever runs it of its progress and of a failure that ends
// the run. The engine knows no screen: each program installs one record of
// functions at start-up (the report program shows progress and failures in its
// windows, qorptally likewise on standard error, the template editor's preview
// draws a failure in its own window and goes on), and the engine calls them.
//
// The record is the calling thread's own: the thread that counts answers beside
// the reader installs one whose failure throws std::bad_alloc, for the main
// thread to report, since only the main thread may show anything.
#pragma once

#include <cstddef>

struct EngineReports {
    // Shows the first length characters (none of them a NUL) of the line being
    // read; null when no one can see progress, so that the reader skips it.
    void (*progress)(const char* text, std::size_t length);
    // Reports a failure (its text, a detail or null: the system's reason after a
    // "Can't ..." text, the line of a bad file) and the status the program ends
    // with. Never returns: it ends the program, or throws to a caller that goes on.
    void (*failure)(const char* message, const char* detail, int status);
};

// Installs the record for the calling thread. Until then a thread reports a
// failure as a line on standard error and ends with its status, and shows no
// progress.
void install_engine_reports(const EngineReports& reports);
const EngineReports& engine_reports();

// Installs a record for as long as it lives, then puts back the one before.
struct EngineReportsInstalled {
    explicit EngineReportsInstalled(const EngineReports& reports);
    ~EngineReportsInstalled();
    EngineReportsInstalled(const EngineReportsInstalled&) = delete;
    EngineReportsInstalled& operator=(const EngineReportsInstalled&) = delete;
    EngineReports before;
};

// The run's failure through the calling thread's record, with the error status.
[[noreturn]] void report_failure(const char* message, const char* detail = nullptr);
// The failure's line on standard error, as every program writes it: the message
// without its leading blanks, then the detail in brackets, if any.
void write_failure_text(const char* message, const char* detail);
// The failure of memory running out, with its text.
[[noreturn]] void report_out_of_memory();

extern const char* const out_of_memory_text;
