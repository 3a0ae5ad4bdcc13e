// The status windows of a report run and the error window.
#pragma once

#include <cstddef>

void show_reading_window();
// Shows the first length characters of text (none of them a NUL) just after
// "Reading " in the window; a shorter text leaves the end of the previous one
// standing. Called for every line of the responses file: the common text, 11
// characters without a control character, goes straight into its cells.
void show_progress(const char* text, std::size_t length);
// Whether progress can be seen at all: without a terminal on standard input and
// output there is no one to show it to, and the program installs no progress for
// the engine.
bool progress_visible();
void show_generating_window();

// The red error window with its top row at this screen row, and the message in it.
void show_error_window(const char* message, int row);
