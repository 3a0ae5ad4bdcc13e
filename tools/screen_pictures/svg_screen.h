// A picture of the 80x25 text screen as SVG: each cell's code page 437 glyph in
// its PC foreground colour on its background colour, with the cursor where the
// program shows it. Line-drawing and block characters are drawn as shapes, so
// that frames join up whatever font the viewer has; blinking text is drawn bold.
// The output depends only on the cells and the cursor, byte for byte.
#pragma once

#include <cstdint>
#include <string>

struct ScreenPicture {
    std::uint8_t cells[80 * 25 * 2]; // character byte then attribute byte, row by row
    int cursor_column;
    int cursor_row;
    int cursor_height; // 0 hidden, 2 underline, 8 half block (of 16 scan lines)
};

// The whole SVG document; the title (UTF-8) says what the screen shows.
std::string screen_as_svg(const ScreenPicture& picture, const std::string& title);
