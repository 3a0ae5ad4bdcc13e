// Start-up, the two run modes, report generation and shutdown.
#pragma once

#include "console/windows.h"
#include "msgfile/message_file.h"

extern MessageFile* polls_message_file;
extern ScreenImage saved_dos_screen;

// The whole program: start-up, batch report ("-R") or the main menu, shutdown.
int program_main(int argc, char** argv);

void prepare_screen();
void generate_report();
void shut_down();
