// The machine's text screen: an 80x25 array of character/attribute cells, the
// cursor, the cursor's scan lines and the video mode. Two back ends provide it:
// an in-memory screen (tests, pipes, cron) and a terminal drawn with ncursesw.
#pragma once

#include <cstdint>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr int screen_bytes = screen_columns * screen_rows * 2;

// Where cell (column, row) starts in the cell array or in a screen image: the
// offset of its character byte, which its attribute byte follows.
constexpr int cell_at(int row, int column) {
    return (row * screen_columns + column) * 2;
}

// True when the cell lies on the 80x25 screen; writes elsewhere are dropped.
constexpr bool on_screen(int column, int row) {
    return column >= 0 && column < screen_columns && row >= 0 && row < screen_rows;
}

namespace platform {

// The cell array, row by row, character byte (code page 437) then attribute.
std::uint8_t* video_cells();

// 7 for a monochrome display, 3 otherwise.
int video_mode();

// The mode the in-memory screen reports (tests; the terminal decides for itself).
void set_video_mode(int mode);

void set_cursor_position(int column, int row);
int cursor_column();
int cursor_row();

// Cursor shape as PC scan lines; bit 5 of the start line hides the cursor.
void set_cursor_scan_lines(int start, int end);
int cursor_start_line();
int cursor_end_line();

// Waits about this many milliseconds; the terminal is brought up to date first.
// The in-memory screen does not wait.
void pause_ms(int milliseconds);

// Called at every pause before it waits, until cleared with nullptr (tests: it
// sees each step of a growing window).
using PauseHook = void (*)(int milliseconds);
void set_pause_hook(PauseHook hook);

// Sounds the bell.
void bell();

// How often the bell has sounded in this run (tests).
int bells_rung();

// Tells the back end that cells changed; the terminal redraws at a bounded rate.
void screen_changed();

} // namespace platform
