// Video state: the screen cells, attributes with the monochrome mapping, the
// output window, the cursor and its shape. Everything the console keeps from one
// call to the next lives in the one ConsoleState, so that putting it back as at
// start-up is a single assignment that cannot miss a piece.
#pragma once

#include <array>
#include <cstdint>

enum class CursorShape : std::uint16_t { hidden = 0, underline = 1, half_block = 2 };

struct TextWindow {
    std::uint8_t left, top, right, bottom;
    std::uint8_t scroll;
};

// Where the next character goes while formatted output runs; read from the
// cursor when it starts and given back to it when it ends.
struct OutputPosition {
    std::uint8_t column, row;
};

// The kinds of cursor shown, the one now shown first; restoring goes back one.
using CursorShapeHistory = std::array<CursorShape, 10>;

struct ConsoleState {
    std::uint8_t attribute = 0x07;
    std::uint8_t escape_state = 0x01; // bit 0: interpretation off; bits 1-3: sequence progress
    std::uint16_t parameter_count = 0;
    std::uint8_t parameters[20] = {};
    std::uint8_t saved_row = 0, saved_column = 0;
    std::uint8_t final_character = 0;
    std::uint8_t kept_attribute = 0x07;
    std::uint16_t bell_divisor = 1792;
    TextWindow window{0, 0, 79, 24, 1};
    std::uint8_t region_top = 0, region_bottom = 24;
    TextWindow previous_window{0, 0, 79, 24, 1};
    CursorShapeHistory shape_history = [] {
        CursorShapeHistory history;
        history.fill(CursorShape::underline);
        return history;
    }();
    OutputPosition output{0, 0};
    // Window copies: whether they grow from their centre, and the screen cell
    // of the last one's top-left corner, which menus place their items from.
    std::int16_t animate_windows = 1;
    std::int16_t origin_column = 0, origin_row = 0;
};

extern ConsoleState console;

// 1 colour, 0 monochrome: the display the program chose at start-up; 1 until then.
extern std::int16_t color_display;

std::uint8_t* get_video_memory();
std::uint16_t map_attribute(std::uint16_t attribute);
void set_attribute(std::uint16_t attribute);
void set_window(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                std::uint16_t scroll);
void restore_window();
void move_cursor(std::uint16_t column, std::uint16_t row);
std::uint16_t get_cursor_column();
std::uint16_t get_cursor_row();
void set_ansi_mode(std::uint16_t on);
void set_cursor_shape(CursorShape kind);
void restore_cursor_shape();
CursorShape get_cursor_shape();

// A blank screen (spaces in grey on black), the cursor at the top left with
// the underline shape, the console state as at start-up and the colour display.
void reset_console_state();
