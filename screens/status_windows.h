// The status windows of a report run and the error window.
#pragma once

#include <cstddef>
#include <string>

void show_reading_window();
// Shows the first length characters of text (none of them a NUL) just after
// "Reading " in the window; a shorter text leaves the end of the previous one
// standing. Called for every line of the responses file: the common text, 11
// characters without a control character, goes straight into its cells.
void show_progress(const char* text, std::size_t length);
// Whether progress can be seen at all: without a terminal on standard input and
// output there is no one to show it to, and the reader skips it. Tests that look
// at the progress on the in-memory screen set progress_shown_anyway.
bool progress_visible();
extern bool progress_shown_anyway;
void show_generating_window();

// The red error window with its top row at this screen row, and the message in it.
void show_error_window(const char* message, int row);

// Shows the message, waits for a key, shuts down and exits with status 1. On
// standard error the message is followed by the detail in brackets, if any:
// the system's reason after a "Can't ..." text, the line of a bad file.
[[noreturn]] void show_error_and_exit(const char* message, const char* detail = nullptr);

// A run that must outlive the errors of the report's readers (the template
// editor's tally preview) sets errors_throw: show_error_and_exit then throws a
// ReportError with the message instead of showing it and ending the program.
struct ReportError {
    std::string message;
};
extern bool errors_throw;
