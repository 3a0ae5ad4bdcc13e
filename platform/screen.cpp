/*
 * Keeps the cells, cursor and mode in memory whichever back end runs. Callers write through the
 * pointer from video_cells, then call screen_changed so that an active terminal can redraw from
 * the same array. The cursor setters store their values unchecked and draw nothing; the next draw
 * picks them up.
 */
#include "platform/screen.h"

#include "platform/terminal.h"

#include <algorithm>

namespace platform {
namespace {

// The screen starts as DOS leaves a cleared one: blanks, grey on black.
struct Screen {
    std::uint8_t cells[screen_bytes];
    Screen() {
        for (int i = 0; i < screen_bytes; i += 2) {
            cells[i] = 0x20;
            cells[i + 1] = 0x07;
        }
    }
};

Screen screen;
int memory_mode = 3;
int column = 0, row = 0;
// A difference of 1 draws as an underline; from 2 up the terminal shows a block.
int start_line = 6, end_line = 7;
PauseHook pause_hook = nullptr;
int bell_count = 0;

} // namespace

std::uint8_t* video_cells() {
    return screen.cells;
}

int video_mode() {
    if (terminal::active()) return terminal::monochrome() ? 7 : 3;
    return memory_mode;
}

void set_video_mode(int mode) {
    memory_mode = mode;
}

void set_cursor_position(int new_column, int new_row) {
    column = new_column;
    row = new_row;
}

int cursor_column() {
    return column;
}
int cursor_row() {
    return row;
}

void set_cursor_scan_lines(int start, int end) {
    start_line = start;
    end_line = end;
}

int cursor_start_line() {
    return start_line;
}
int cursor_end_line() {
    return end_line;
}

void pause_ms(int milliseconds) {
    if (pause_hook) pause_hook(milliseconds);
    if (!terminal::active()) return;
    // Draws regardless of the rate limit, so the frame is current before the sleep.
    terminal::draw();
    terminal::sleep_ms(std::max(milliseconds, 0));
}

void set_pause_hook(PauseHook hook) {
    pause_hook = hook;
}

void bell() {
    ++bell_count;
    if (terminal::active()) terminal::beep();
}

int bells_rung() {
    return bell_count;
}

void screen_changed() {
    // This may skip the change; a later pause or key read draws what was left out.
    if (terminal::active()) terminal::draw_if_due();
}

} // namespace platform
