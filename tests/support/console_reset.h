// Reading and writing screen cells for tests that draw; reset_console_state()
// gives them a blank screen, a fresh console state and a colour display.
#pragma once

#include "console/video.h"
#include "platform/screen.h"

#include <string>

// The character bytes of count cells from (column, row).
inline std::string cell_chars(int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char>(platform::video_cells()[cell_at(row, column + i)]);
    return text;
}

inline std::uint8_t cell_attribute(int column, int row) {
    return platform::video_cells()[cell_at(row, column) + 1];
}

inline void put_text(int column, int row, const std::string& text, std::uint8_t attribute = 0x07) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t* cell = platform::video_cells() + cell_at(row, column + i);
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = attribute;
    }
}
