// The screens (screens/): the main menu here, the template editor and its
// preview, and the status and error windows. They drive the engine and the
// outputs from the keyboard and draw on the console.
//
// The main menu, the template help window, and the screen as the program found
// it, which the menu's screens are drawn over and give back.
#pragma once

#include <cstdint>

#include "console/windows.h"

// Saved at start-up; put back when template editing ends and at shutdown.
extern ScreenImage saved_dos_screen;

// 0 "Generate a report to disk", 1 "Configure report template", or MENU_ESCAPED.
std::int16_t main_menu();

// False when the operator pressed ESC, true for any other key.
bool show_template_help();

// The next main menu is the first one again: its window grows from its centre.
void reset_main_menu();
