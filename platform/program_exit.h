// The one way out of the program: the terminal is restored, half-written
// temporary files are removed, streams are flushed, and the process exits.
#pragma once

#include <string>

namespace platform {

// Chooses the back end (terminal or in-memory screen) once, at start-up.
void start_display();

// True when the terminal back end is in use.
bool terminal_in_use();

// Why the program runs in a terminal that it cannot draw on (a line for
// standard error), or nullptr.
const char* display_unusable_reason();

// Ends the program with this status. Tests install a hook that may throw to
// intercept the exit; the hook runs first, and only if it returns does the
// process end.
[[noreturn]] void exit_program(int status);

using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

// The screen rows from top to bottom stay readable after the program ends (the
// fatal report's box): the terminal back end prints them as text on exit.
void keep_rows_after_exit(int top, int bottom);

// Writes an error text to standard error without its leading blanks: at once
// when no terminal is in use, else once the terminal has been given back at
// exit, so that it stays readable after the window has gone.
void report_error_text(const char* text);

// Writes a line to standard error: at once when no terminal is in use, otherwise
// once the terminal is given back at the exit, so that it never lands in a window.
void report_notice(const std::string& text);

// Writes a line to standard error as the program ends, whatever the back end:
// after what the program's end prints, as the last word. Never allocates.
void report_notice_at_exit(const char* text);

} // namespace platform
