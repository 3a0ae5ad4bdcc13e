/*
 * Turns the screen's cells into text for comparing. A cell is two bytes, the character and then
 * its attribute, so a row begins at row * screen_columns * 2.
 */
#include "support/screen_text.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <cstdio>

std::string screen_text_row(int row) {
    return platform::cells_as_utf8(platform::video_cells() + row * screen_columns * 2,
                                   screen_columns);
}

std::string screen_text_columns(int row, int column, int width) {
    // Keeps the text from running on into the next row: column 70 with width 20 gives 10 cells.
    if (column + width > screen_columns) width = screen_columns - column;
    return platform::cells_as_utf8(platform::video_cells() + cell_at(row, column), width);
}

std::string screen_text() {
    std::string text;
    for (int row = 0; row < screen_rows; ++row) text += screen_text_row(row) + '\n';
    return text;
}

std::string screen_attribute_row(int row) {
    const std::uint8_t* cells = platform::video_cells() + row * screen_columns * 2;
    std::string text;
    for (int column = 0; column < screen_columns; ++column) {
        // Two digits and the NUL.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", cells[column * 2 + 1]);
        text += digits;
    }
    return text;
}
