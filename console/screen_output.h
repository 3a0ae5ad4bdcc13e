// Formatted output into the screen cells.
#pragma once

#include <cstdarg>

// A small printf: %d %u %x %X %c take 16-bit values, %s a text. Control
// characters move the cursor, clear, erase or ring; escape sequences act while
// interpretation is on. Returns 1.
int screen_printf(const char* format, ...);
int screen_vprintf(const char* format, va_list arguments);

// Appends blanks until the text is field_size - 1 characters long.
void pad_with_blanks(char* text, int field_size);
