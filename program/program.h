// The program (program/): the entry points of qorplrpt and qorptally, start-up,
// the run modes and shutdown. It installs what the layers below call back into
// (the engine's reports, the fatal report's hooks) and resets it all for tests.
//
// Start-up, the two run modes, report generation and shutdown.
#pragma once

// The whole program: start-up, batch report ("-R") or the main menu, shutdown.
int program_main(int argc, char** argv);

// Start-up: the polls message file, the display (a terminal only when one may be
// used and there is one), the screen images, the catalogue and its templates.
void start_up(bool may_use_terminal);

// Installs what lower layers call back into: the first thing the program does.
// The engine's progress shows in the "Reading Data" window when a terminal can
// show it, and its failures end the program through fail_in_error_window.
void install_program_hooks();

// The report program's failure: the message in the error window and on standard
// error (with the detail in brackets, if any), a key, shutdown, exit with status.
[[noreturn]] void fail_in_error_window(const char* message, const char* detail, int status);

// The program-wide state as before start-up, with the hooks that lower layers
// call into this program installed: what a test or a fuzz input calls before
// running a path of the program again in the same process.
void reset_program_state();

void prepare_screen();
// The tally model from the template and responses files, read under the
// "Reading Data" window; after_templates, when given, runs between the two.
void build_tally(void (*after_templates)() = nullptr);
void generate_report();
void shut_down();
