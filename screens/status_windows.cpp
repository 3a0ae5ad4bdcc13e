#include "screens/status_windows.h"

#include <cstring>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/text_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "engine/line_buffer.h"
#include "engine/word_bytes.h"
#include "platform/screen.h"

void show_reading_window() {
    show_image_window(reading_window);
    set_window_origin(0, 0);
    set_attribute(reading_window.attributes.field);
}

namespace {

constexpr int progress_column = 38;
constexpr int progress_row = 10;

// The common progress text: the first 11 characters of a line.
constexpr std::size_t progress_width = 11;

// True when one of the eight bytes at the text is below 14; may also fire on a
// byte just above a low one.
bool has_low_byte(const char* at) {
    return bytes_below(load_word(at), 14) != 0;
}

// True when one of the 11 characters of a common-width text is below 14, so that
// it may be a control character. Checked for every line read: with SSE2, exactly,
// on the two runs of eight that the cells are made from.
bool has_low_byte_in_width(const char* text) {
#if defined(__SSE2__)
    __m128i runs = _mm_min_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 3)));
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(runs, _mm_set1_epi8(13)), runs);
    return (_mm_movemask_epi8(low) & 0xff) != 0;
#else
    return has_low_byte(text) || has_low_byte(text + 3);
#endif
}

// True when printing the text would act on a control character.
bool has_control(const char* text, std::size_t length) {
    // Eight bytes at each end: no byte below 14 means no control character (the
    // byte loop decides when the word test fires).
    if (length >= 8 && length <= 16 && !has_low_byte(text) && !has_low_byte(text + length - 8))
        return false;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<std::uint8_t>(text[i]);
        if (c <= '\r' && (c == '\n' || c == '\a' || c == '\r' || c == '\f' || c == '\b'))
            return true;
    }
    return false;
}

// True when printing this many characters at the progress place would do no more
// than write them into cells: no escape sequence to act on, no wrap at the
// window's right edge.
bool prints_plainly(std::size_t length) {
    return (console.escape_state & 0x01) != 0 &&
           length <= static_cast<std::size_t>(screen_columns - progress_column) &&
           progress_column + length <= console.window.right;
}

std::uint8_t* progress_cells() {
    return get_video_memory() + cell_at(progress_row, progress_column);
}

// Each of the n characters with the attribute after it; a fixed n lets the
// copies be a few plain moves.
template <std::size_t n>
void put_cells(std::uint8_t* cell, const char* text, std::uint8_t attribute) {
#if defined(__SSE2__)
    if constexpr (n == 8) {
        __m128i characters = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
        __m128i cells = _mm_unpacklo_epi8(characters, _mm_set1_epi8(static_cast<char>(attribute)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), cells);
        return;
    }
#endif
    char characters[n];
    std::memcpy(characters, text, n);
    std::uint8_t cells[2 * n];
    for (std::size_t i = 0; i < n; ++i) {
        cells[2 * i] = static_cast<std::uint8_t>(characters[i]);
        cells[2 * i + 1] = attribute;
    }
    std::memcpy(cell, cells, sizeof cells);
}

// Leaves the cursor and the output position where printing the text would, and
// tells the platform of the new cells.
void end_plain_progress(std::size_t length) {
    console.output.column = static_cast<std::uint8_t>(progress_column + length);
    console.output.row = static_cast<std::uint8_t>(progress_row);
    move_cursor(console.output.column, console.output.row);
    platform::screen_changed();
}

// Any text but the common one: written into the cells when that is all printing
// would do, else printed.
[[gnu::noinline]] void show_other_progress(const char* text, std::size_t length) {
    if (prints_plainly(length) && !has_control(text, length)) {
        std::uint8_t* cell = progress_cells();
        for (std::size_t i = 0; i < length; ++i)
            put_cells<1>(cell + 2 * i, text + i, console.attribute);
        end_plain_progress(length);
        return;
    }
    char copy[line_buffer_size];
    if (length >= sizeof copy) length = sizeof copy - 1;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    move_cursor(progress_column, progress_row);
    screen_printf("%s", copy);
}

// The common text: its 11 characters as two overlapping runs of eight cells.
void show_plain_progress(const char* text) {
    if (!prints_plainly(progress_width)) {
        show_other_progress(text, progress_width);
        return;
    }
    std::uint8_t* cell = progress_cells();
    const std::uint8_t attribute = console.attribute;
    put_cells<8>(cell, text, attribute);
    put_cells<8>(cell + 6, text + 3, attribute);
    end_plain_progress(progress_width);
}

} // namespace

void show_progress(const char* text, std::size_t length) {
    if (length == progress_width && !has_low_byte_in_width(text))
        show_plain_progress(text);
    else
        show_other_progress(text, length);
}

bool progress_visible() {
    return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

void show_generating_window() {
    show_image_window(generating_window);
    set_window_origin(0, 0);
}

void show_error_window(const char* message, int row) {
    ImageWindow window = error_window;
    window.row = row;
    show_image_window(window);
    set_window_origin(0, 0);
    set_attribute(window.attributes.field);
    move_cursor(window.column + 1, row + 2);
    screen_printf("%s", message);
}
