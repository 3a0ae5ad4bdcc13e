#include "report/status_windows.h"

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/text_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "report/program.h"
#include "support/exit_status.h"
#include "widgets/keyboard.h"

void show_reading_window() {
    show_window_at(&main_image, 54, 0, 76, 4, 28, 8);
    set_window_origin(0, 0);
    set_attribute(0x3F);
}

namespace {

// Writes the text into the cells from the cursor on when printing it would do no
// more than that (no control character to act on, no wrap at the window's edge),
// leaving the cursor and the output position where printing leaves them.
bool put_plain_text(const char* text) {
    if ((console.escape_state & 0x01) == 0) return false;
    int column = get_cursor_column();
    int row = get_cursor_row();
    int length = 0;
    for (; text[length] != 0; ++length) {
        if (static_cast<std::uint8_t>(text[length]) > '\r') continue;
        switch (text[length]) {
        case '\n':
        case '\a':
        case '\r':
        case '\f':
        case '\b':
            return false;
        }
    }
    if (row >= screen_rows || column + length > console.window.right ||
        column + length > screen_columns)
        return false;
    std::uint8_t* cell = get_video_memory() + (row * screen_columns + column) * 2;
    for (int i = 0; i < length; ++i) {
        cell[2 * i] = static_cast<std::uint8_t>(text[i]);
        cell[2 * i + 1] = console.attribute;
    }
    output.column = static_cast<std::uint8_t>(column + length);
    output.row = static_cast<std::uint8_t>(row);
    move_cursor(output.column, output.row);
    platform::screen_changed();
    return true;
}

} // namespace

// Just after "Reading " in the window; a shorter text leaves the end of the
// previous one standing.
void show_progress(const char* text) {
    move_cursor(38, 10);
    if (!put_plain_text(text)) screen_printf("%s", text);
}

void show_generating_window() {
    show_window_at(&main_image, 31, 0, 53, 4, 28, 8);
    set_window_origin(0, 0);
}

void show_error_and_exit(const char* message) {
    show_window_at(&main_image, 0, 0, 30, 4, 24, 8);
    set_window_origin(0, 0);
    set_attribute(0x4E);
    move_cursor(25, 10);
    screen_printf("%s", message);
    platform::report_error_text(message);
    read_key();
    shut_down();
    platform::exit_program(exit_error);
}
