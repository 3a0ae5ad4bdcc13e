// The in-memory screen as text, so that a failing test prints what it shows.
#pragma once

#include <string>

// The 80 cells of a row as UTF-8 glyphs (code page 437).
std::string screen_text_row(int row);

// The glyphs of width cells of a row from the column on (to the row's end at most).
std::string screen_text_columns(int row, int column, int width);

// All 25 rows, each followed by a line feed.
std::string screen_text();

// The attributes of a row as two hexadecimal digits per cell.
std::string screen_attribute_row(int row);
