// The fatal report: the catastrophe box, an entry in "CATASTRO.TXT", exit 90
// (80 when a report starts inside another).
#pragma once

[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void out_of_memory();

// What the report takes from the layers above this one: the tag of the last
// message read, named as where the failure happened, and a wait for any key. The
// program installs them at start-up; a report before that names no message and
// does not wait.
struct FatalReportHooks {
    const char* (*last_message_tag)() = nullptr;
    void (*wait_for_key)() = nullptr;
};

extern FatalReportHooks fatal_report_hooks;

// No report under way: after a report whose exit a test or a fuzz input caught,
// the next report is a first one again, not one nested inside it.
void reset_fatal_report();
