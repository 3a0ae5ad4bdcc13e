/*
 * Carries out each output step as a change to the cell array and to console.output, which must
 * hold the starting position beforehand. A glyph that fills the right column goes on into
 * new_line, and the line steps scroll by copying rows within the limits that text_area works out
 * afresh on each call. Nothing here moves the cursor or reports a screen change; screen_vprintf
 * does both after its last character.
 */
#include "console/text_output.h"

#include "console/video.h"
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace {

// Does no bounds check: put_cell and copy_row check before asking for an address. The order is
// column, row, the reverse of cell_at's.
std::uint8_t* cell(int column, int row) {
    return get_video_memory() + cell_at(row, column);
}

// The window's columns that lie on the screen.
struct Span {
    int first, last;
};
// A window lying wholly right of the screen gives first > last, as columns 85 to 90 give 85 and
// 79; copy_row then copies nothing.
Span window_span() {
    return Span{std::max<int>(console.window.left, 0),
                std::min<int>(console.window.right, screen_columns - 1)};
}

void blank_row(int row, int first, int last) {
    for (int column = first; column <= last; ++column)
        put_cell(column, row, ' ', console.attribute);
}

// Copies the window's cells of one row onto another; a row off the screen
// reads as blanks.
void copy_row(int from, int to) {
    const Span span = window_span();
    if (span.first > span.last || to < 0 || to >= screen_rows) return;
    if (from < 0 || from >= screen_rows) {
        blank_row(to, span.first, span.last);
        return;
    }
    std::memmove(cell(span.first, to), cell(span.first, from), (span.last - span.first + 1) * 2);
}

// Goes from the top down so that each row is read before it is overwritten: with rows 0 to 24, row
// 1 goes to 0, at last 24 to 23, and row 24 is blanked.
void scroll_up(const TextArea& area) {
    for (int row = area.top; row < area.bottom; ++row) copy_row(row + 1, row);
    blank_row(area.bottom, area.left, area.right);
}

// Goes from the bottom up; the other way the top row would be copied through the whole area.
void scroll_down(const TextArea& area) {
    for (int row = area.bottom; row > area.top; --row) copy_row(row - 1, row);
    blank_row(area.top, area.left, area.right);
}

} // namespace

TextArea text_area() {
    const TextWindow& window = console.window;
    TextArea area{window.left, window.top, window.right, window.bottom};
    // With interpretation on, rows must lie in both window and region: window rows 5 to 20 and
    // region 0 to 10 give 5 to 10.
    if ((console.escape_state & 0x01) == 0) {
        area.top = std::max<int>(window.top, console.region_top);
        area.bottom = std::min<int>(window.bottom, console.region_bottom);
    }
    return area;
}

void put_cell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
    if (!on_screen(column, row)) return;
    std::uint8_t* target = cell(column, row);
    target[0] = character;
    target[1] = attribute;
}

void emit_glyph(std::uint8_t character) {
    put_cell(console.output.column, console.output.row, character, console.attribute);
    if (console.output.column == console.window.right)
        new_line();
    else
        ++console.output.column;
}

void new_line() {
    const TextArea area = text_area();
    console.output.column = console.window.left;
    if (console.output.row < area.bottom) {
        ++console.output.row;
        return;
    }
    // A row below the area is pulled back to its bottom. Without scrolling, output stays on that
    // row and overwrites it from the left.
    console.output.row = static_cast<std::uint8_t>(area.bottom);
    if (console.window.scroll) scroll_up(area);
}

void reverse_new_line() {
    const TextArea area = text_area();
    console.output.column = console.window.left;
    if (console.output.row == area.top && console.window.scroll) scroll_down(area);
}

void clear_text_area() {
    const TextArea area = text_area();
    for (int row = area.top; row <= area.bottom; ++row) blank_row(row, area.left, area.right);
    console.output.row = static_cast<std::uint8_t>(area.top);
    console.output.column = console.window.left;
}

void backspace() {
    const TextArea area = text_area();
    // At the left column it steps to the right end of the row above; at the area's top left it
    // does nothing, not even blank the cell.
    if (console.output.column == console.window.left) {
        if (console.output.row == area.top) return;
        --console.output.row;
        console.output.column = console.window.right;
    } else {
        --console.output.column;
    }
    put_cell(console.output.column, console.output.row, ' ', console.attribute);
}

void erase_to_end_of_row() {
    blank_row(console.output.row, console.output.column, console.window.right);
}

void erase_to_end_of_area() {
    const TextArea area = text_area();
    erase_to_end_of_row();
    for (int row = console.output.row + 1; row <= area.bottom; ++row)
        blank_row(row, area.left, area.right);
}
