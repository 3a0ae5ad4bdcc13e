/*
 * Copies a rectangle of a screen image into the live cells in four corner pieces that move apart
 * from the centre until they meet as the whole window, then darkens the cells beside and below it.
 * The cells underneath are not kept, so a caller that wants them back calls save_screen before
 * showing a window and restore_screen afterwards.
 */
#include "console/windows.h"

#include "console/video.h"
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int step_pause_ms = 10;

// Copies count cells of an image row onto a screen row; cells that would come
// from or land outside the 80x25 array are left out.
void copy_piece(const ScreenImage* image, int image_column, int image_row, int count,
                int screen_column, int screen_row) {
    if (image_row < 0 || image_row >= screen_rows || screen_row < 0 || screen_row >= screen_rows)
        return;
    // skip and end bound the part of the row that lies inside both arrays: 10 cells for screen
    // column -3 give skip 3 and end 10, so cells 3 to 9 are copied.
    const int skip = std::max({0, -image_column, -screen_column});
    const int end =
        std::min({count, screen_columns - image_column, screen_columns - screen_column});
    if (skip >= end) return;
    std::memcpy(get_video_memory() + cell_at(screen_row, screen_column + skip),
                image->cells + cell_at(image_row, image_column + skip), (end - skip) * 2);
}

// Keeps the character and the low three foreground bits, clearing the rest: 0x1F becomes 0x07.
// Shading a cell again changes nothing.
void shade(int column, int row) {
    if (on_screen(column, row)) get_video_memory()[cell_at(row, column) + 1] &= 0x07;
}

// The shadow is set off by two columns and one row: a window from 10,5 to 29,14 darkens columns 12
// to 29 of row 15, and columns 30 and 31 of rows 6 to 15.
void draw_shadow(int column, int row, int right, int bottom) {
    if (bottom <= 23)
        for (int c = column + 2; c <= right; ++c) shade(c, bottom + 1);
    if (right > 78) return;
    for (int r = row + 1; r <= bottom + 1 && r < screen_rows; ++r) {
        shade(right + 1, r);
        if (right <= 77) shade(right + 2, r);
    }
}

} // namespace

void show_image_window(const ImageWindow& window) {
    const CellRectangle& area = window.area;
    show_window_at(window.image, area.left, area.top, area.right, area.bottom, window.column,
                   window.row);
}

void show_window(ScreenImage* image, int left, int top, int right, int bottom) {
    show_window_at(image, left, top, right, bottom, left, top);
}

void show_window_at(ScreenImage* image, int left, int top, int right, int bottom, int column,
                    int row) {
    // Set before the size check, so even an empty rectangle moves the origin.
    set_window_origin(column, row);
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < 1 || h < 1) return;
    // Halves round up, so an odd size has both halves share the middle: width 5 gives halves of 3
    // that overlap in one column, where both hold the same image cell at full size.
    const int half_w = (w + 1) / 2, half_h = (h + 1) / 2;
    const int odd_w = w % 2, odd_h = h % 2;
    const int cx = column + w / 2, cy = row + h / 2;
    // Without animation the sizes start one short of full, so the loop runs exactly once.
    int n = console.animate_windows ? 0 : half_w - 1;
    int m = console.animate_windows ? 0 : half_h - 1;
    while (n != half_w || m != half_h) {
        // Columns grow by two and rows by one, each stopping at its half: a 40x10 window takes 10
        // steps, its height being complete after 5.
        n = std::min(n + 2, half_w);
        m = std::min(m + 1, half_h);
        for (int i = 0; i < m; ++i) {
            const int upper = cy - m + i + odd_h, lower = cy + i;
            copy_piece(image, left, top + i, n, cx - n + odd_w, upper);
            copy_piece(image, right - n + 1, top + i, n, cx, upper);
            copy_piece(image, left, bottom - m + 1 + i, n, cx - n + odd_w, lower);
            copy_piece(image, right - n + 1, bottom - m + 1 + i, n, cx, lower);
        }
        platform::pause_ms(step_pause_ms);
    }
    draw_shadow(column, row, column + w - 1, row + h - 1);
    platform::screen_changed();
}

void set_window_origin(int column, int row) {
    console.origin_column = static_cast<std::int16_t>(column);
    console.origin_row = static_cast<std::int16_t>(row);
}

int window_origin_column() {
    return console.origin_column;
}
int window_origin_row() {
    return console.origin_row;
}

ScreenImage* convert_image_to_mono(ScreenImage* image) {
    if (color_display != 0) return image;
    for (int i = 0; i < screen_bytes; i += 2) {
        std::uint8_t& character = image->cells[i];
        std::uint8_t& attribute = image->cells[i + 1];
        // Tested before the mapping, which can clear bit 0x08: 0xDC in 0x7F stays and its
        // attribute becomes 0x70. A second conversion would blank it, so convert an image once.
        if (!(attribute & 0x08) && (character == 0xDC || character == 0xDF)) character = 0x20;
        attribute = static_cast<std::uint8_t>(map_attribute(attribute));
    }
    return image;
}

// Saves the cells alone; cursor, window and attribute are not part of the image.
void save_screen(ScreenImage* buffer) {
    std::memcpy(buffer->cells, get_video_memory(), screen_bytes);
}

void restore_screen(const ScreenImage* buffer) {
    std::memcpy(get_video_memory(), buffer->cells, screen_bytes);
    platform::screen_changed();
}
