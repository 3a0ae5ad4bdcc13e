// The buffer that one text line is parsed in, shared by the responses reader and
// the template file reader, and the tab expansion both apply. It is a fixed
// static array: a line longer than it is cut, and reading never allocates.
#pragma once

constexpr int line_buffer_size = 255;

// The line being parsed: at most 254 characters and a NUL.
extern char line_buffer[line_buffer_size];

// Expands tabs to 8-column stops as far as the text still fits in size bytes; a tab
// that does not fit stays as it is.
void expand_tabs(char* text, int size);
