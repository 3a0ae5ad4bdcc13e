/*
 * Keeps the console's state in one record and passes cursor moves and shapes on to the platform.
 * Attributes are mapped for the display when they are set, so the cell writers use
 * console.attribute as it stands. Windows and cursor shapes can be taken back because setting one
 * first puts the current one aside: a single window, but a history of shapes.
 */
#include "console/video.h"

#include "platform/screen.h"

#include <algorithm>

ConsoleState console;
std::int16_t color_display = 1;

namespace {

struct ScanLines {
    int start, end;
};

// Start and end scan lines of each shape: colour modes, then mode 7.
constexpr ScanLines colour_scan_lines[3] = {{0x20, 0x00}, {0x06, 0x07}, {0x04, 0x07}};
constexpr ScanLines mono_scan_lines[3] = {{0x20, 0x00}, {0x0B, 0x0C}, {0x06, 0x0C}};

void show_shape(CursorShape kind) {
    // A value outside the three shapes would index past the tables, so the cursor is left as it
    // is.
    const int index = static_cast<int>(kind);
    if (index < 0 || index > 2) return;
    const ScanLines lines =
        platform::video_mode() == 7 ? mono_scan_lines[index] : colour_scan_lines[index];
    platform::set_cursor_scan_lines(lines.start, lines.end);
}

} // namespace

// Both adapters' memories are the platform's one cell array: every request,
// before and after a change of video mode, gets the same cells.
std::uint8_t* get_video_memory() {
    return platform::video_cells();
}

std::uint16_t map_attribute(std::uint16_t attribute) {
    if (color_display != 0) return attribute;
    // Monochrome keeps a full background as 0x70, dropping bits 0x88; other attributes keep those
    // bits and get foreground 7. So 0x1E becomes 0x0F, and 0x74 becomes 0x70.
    if ((attribute & 0x70) == 0x70) return 0x70;
    return (attribute & 0x88) | 0x07;
}

void set_attribute(std::uint16_t attribute) {
    console.attribute = static_cast<std::uint8_t>(map_attribute(attribute));
}

void set_window(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                std::uint16_t scroll) {
    // One level only: a second set_window before restore_window loses the first window.
    console.previous_window = console.window;
    console.window = TextWindow{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                                static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(bottom),
                                static_cast<std::uint8_t>(scroll)};
}

void restore_window() {
    console.window = console.previous_window;
}

void move_cursor(std::uint16_t column, std::uint16_t row) {
    platform::set_cursor_position(column & 0xFF, row & 0xFF);
}

std::uint16_t get_cursor_column() {
    return platform::cursor_column() & 0xFF;
}

std::uint16_t get_cursor_row() {
    return platform::cursor_row() & 0xFF;
}

// Switching off keeps the current attribute and switching on brings it back, so attributes set in
// between are dropped.
void set_ansi_mode(std::uint16_t on) {
    if (on == 0) {
        console.escape_state |= 0x01;
        console.kept_attribute = console.attribute;
        return;
    }
    console.escape_state &= ~0x01;
    console.attribute = console.kept_attribute;
    // The region is only ever narrowed here: 0 to 24 with window rows 5 to 20 becomes 5 to 20, and
    // stays so if the window grows later.
    if (console.window.top > console.region_top) console.region_top = console.window.top;
    if (console.window.bottom < console.region_bottom)
        console.region_bottom = console.window.bottom;
}

void set_cursor_shape(CursorShape kind) {
    CursorShapeHistory& history = console.shape_history;
    // Moves every shape one place back, dropping the oldest; copying from the end keeps the
    // overlapping entries from being overwritten unread.
    std::copy_backward(history.begin(), history.end() - 1, history.end());
    history.front() = kind;
    show_shape(kind);
}

void restore_cursor_shape() {
    CursorShapeHistory& history = console.shape_history;
    // The last entry stays in place as well as moving forward, so restoring more often than
    // setting ends up repeating the oldest shape.
    std::copy(history.begin() + 1, history.end(), history.begin());
    show_shape(history.front());
}

CursorShape get_cursor_shape() {
    return console.shape_history.front();
}

void reset_console_state() {
    console = ConsoleState{};
    // Lies outside ConsoleState, so the assignment above does not reset it.
    color_display = 1;
    std::uint8_t* cells = platform::video_cells();
    for (int i = 0; i < screen_bytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    move_cursor(0, 0);
    // Shown directly, since set_cursor_shape would push another entry onto the fresh history.
    show_shape(console.shape_history.front());
}
