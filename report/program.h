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
void prepare_screen();
// The tally model from the template and responses files, read under the
// "Reading Data" window; after_templates, when given, runs between the two.
void build_tally(void (*after_templates)() = nullptr);
void generate_report();
void shut_down();
