// Start-up, the two run modes, report generation and shutdown.
#pragma once

#include "console/windows.h"
#include "msgfile/message_file.h"

extern MessageFile* polls_message_file;
extern ScreenImage saved_dos_screen;

// The whole program: start-up, batch report ("-R") or the main menu, shutdown.
int program_main(int argc, char** argv);

// Start-up: the polls message file, the display (a terminal only when one may be
// used and there is one), the screen images, the catalogue and its templates.
void start_up(bool may_use_terminal);

// Installs what lower layers call back into: the first thing the program does.
void install_program_hooks();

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
