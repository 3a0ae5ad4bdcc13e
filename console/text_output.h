// The cell work of console output: the output position, the text area, and the
// glyph, line, clearing and erasing steps that formatted output and the escape
// sequence interpreter share.
#pragma once

#include <cstdint>

// The cells that wrapping, new lines, erasing and scrolling work within: the
// window's columns, and its rows confined to the scroll region while escape
// sequences are interpreted.
struct TextArea {
    int left, top, right, bottom;
};
TextArea text_area();

// Writes one cell; a cell outside the 80x25 screen is dropped.
void put_cell(int column, int row, std::uint8_t character, std::uint8_t attribute);

// Writes a character as a glyph at the output position and moves on, wrapping
// at the window's right column.
void emit_glyph(std::uint8_t character);

void new_line();
void reverse_new_line();
void clear_text_area();
void backspace();

// Blanks from the output position to the window's right column.
void erase_to_end_of_row();

// Blanks from the output position to the end of the text area.
void erase_to_end_of_area();
