#include "report/status_windows.h"

#include <cstring>

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/text_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "report/program.h"
#include "report/response_reader.h"
#include "support/exit_status.h"
#include "widgets/keyboard.h"

void show_reading_window() {
    show_window_at(&main_image, 54, 0, 76, 4, 28, 8);
    set_window_origin(0, 0);
    set_attribute(0x3F);
}

namespace {

constexpr int progress_column = 38;
constexpr int progress_row = 10;

// True when printing the text would act on a control character.
bool has_control(const char* text, std::size_t length) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    auto has_low_byte = [&](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return ((word - 14 * ones) & ~word & 0x80 * ones) != 0;
    };
    // Eight bytes at each end: no byte below 14 means no control character (the
    // test may also fire on a byte just above a low one; the byte loop decides).
    if (length >= 8 && length <= 16 && !has_low_byte(text) && !has_low_byte(text + length - 8))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        if (c <= '\r' && (c == '\n' || c == '\a' || c == '\r' || c == '\f' || c == '\b'))
            return true;
    }
    return false;
}

// The usual progress text: the first 11 characters of a line.
constexpr std::size_t progress_width = 11;

// Each of the n characters with the attribute above it; a fixed n lets the
// copies be a few plain moves.
template <std::size_t n>
void put_cells(std::uint8_t* cell, const char* text, std::uint8_t attribute) {
    char characters[n];
    std::memcpy(characters, text, n);
    std::uint8_t cells[2 * n];
    for (std::size_t i = 0; i < n; ++i) {
        cells[2 * i] = static_cast<std::uint8_t>(characters[i]);
        cells[2 * i + 1] = attribute;
    }
    std::memcpy(cell, cells, sizeof cells);
}

// Writes the text into the cells at the progress place when printing it there
// would do no more than that (no control character to act on, no wrap at the
// window's edge), leaving the cursor and the output position where printing
// leaves them.
bool put_plain_text(const char* text, std::size_t length) {
    if ((console.escape_state & 0x01) == 0) return false;
    int right = console.window.right < screen_columns ? console.window.right : screen_columns;
    if (right < progress_column || length > static_cast<std::size_t>(right - progress_column) ||
        has_control(text, length))
        return false;
    std::uint8_t* cell = get_video_memory() + (progress_row * screen_columns + progress_column) * 2;
    if (length == progress_width)
        put_cells<progress_width>(cell, text, console.attribute);
    else
        for (std::size_t i = 0; i < length; ++i)
            put_cells<1>(cell + 2 * i, text + i, console.attribute);
    output.column = static_cast<std::uint8_t>(progress_column + length);
    output.row = static_cast<std::uint8_t>(progress_row);
    move_cursor(output.column, output.row);
    platform::screen_changed();
    return true;
}

} // namespace

// Just after "Reading " in the window; a shorter text leaves the end of the
// previous one standing.
void show_progress(const char* text) {
    show_progress(text, std::strlen(text));
}

void show_progress(const char* text, std::size_t length) {
    if (put_plain_text(text, length)) return;
    char copy[line_buffer_size];
    if (length >= sizeof copy) length = sizeof copy - 1;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    move_cursor(progress_column, progress_row);
    screen_printf("%s", copy);
}

void show_generating_window() {
    show_window_at(&main_image, 31, 0, 53, 4, 28, 8);
    set_window_origin(0, 0);
}

void show_error_window(const char* message, int row) {
    show_window_at(&main_image, 0, 0, 30, 4, 24, row);
    set_window_origin(0, 0);
    set_attribute(0x4E);
    move_cursor(25, row + 2);
    screen_printf("%s", message);
}

void show_error_and_exit(const char* message) {
    show_error_window(message, 8);
    platform::report_error_text(message);
    read_key();
    shut_down();
    platform::exit_program(exit_error);
}
