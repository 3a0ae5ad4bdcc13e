// The main menu, the template help window and the filling of the question frame.
#pragma once

#include <cstdint>

// 0 "Generate a report to disk", 1 "Configure report template", or MENU_ESCAPED.
std::int16_t main_menu();

// False when the operator pressed ESC, true for any other key.
bool show_template_help();

void show_question();

// The next main menu is the first one again: its window grows from its centre.
void reset_main_menu();
