/*
 * Runs a list box until a key decides the result. menu_select fills the one shared Menu through
 * set_up, draws it, then passes keys to handle_key. The movement functions change only selected
 * and top, and draw repaints the whole box from these. While the list has items and the box has
 * rows, top <= selected < top + rows holds after each key, which keeps the bar in view. Typed
 * letters move the same selection through a prefix search.
 */
#include "widgets/selection_menu.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/letter_case.h"
#include "platform/screen.h"
#include "support/spr.h"
#include "support/string_helpers.h"
#include "widgets/keyboard.h"

namespace {

constexpr std::uint8_t first_highlight_attr = 0x70;
constexpr std::uint8_t first_normal_attr = 0x1F;

} // namespace

std::uint8_t menu_highlight_attr = first_highlight_attr;
std::uint8_t menu_normal_attr = first_normal_attr;

namespace {

// State of the menu now running; each menu_select call overwrites it. items stays the caller's
// array. search_column always equals indent plus the length of typed_prefix.
struct Menu {
    int count = 0;
    const char* const* items = nullptr;
    int column = 0, row = 0;
    int width = 0, rows = 0;
    bool escape_allowed = false;
    int top = 0, selected = 0;
    int indent = 0;
    int search_column = 0;
    std::string typed_prefix;
    // The screen row just below the box, as it was when the menu was set up.
    std::uint8_t saved_row[screen_columns * 2] = {};
    int saved_cells = 0;
};

Menu menu;

std::uint8_t* cell(int column, int row) {
    return get_video_memory() + cell_at(row, column);
}

// How many cells of the row below the box lie on the screen.
int cells_below_box() {
    const int below = menu.row + menu.rows;
    if (below < 0 || below >= screen_rows || menu.column < 0) return 0;
    return std::clamp(screen_columns - menu.column, 0, menu.width);
}

void set_up(std::int16_t count, const char* const* items, std::int16_t left, std::int16_t top,
            std::int16_t right, std::int16_t bottom, bool escape_allowed) {
    // The first item's leading blanks set the indent for the whole list; with an empty list
    // items[0] is not read.
    menu.indent = count > 0 ? static_cast<int>(skip_blanks(items[0]) - items[0]) : 0;
    menu.search_column = menu.indent;
    menu.typed_prefix.clear();
    menu.count = count;
    menu.items = items;
    // The box is given relative to the window, with right and bottom included: left 5 and right 24
    // make a width of 20.
    menu.column = left + window_origin_column();
    menu.row = top + window_origin_row();
    menu.width = std::min(right - left + 1, screen_columns);
    menu.rows = bottom - top + 1;
    menu.escape_allowed = escape_allowed;
    menu.top = 0;
    menu.selected = 0;
    // Must follow the geometry above, which cells_below_box reads, and precede the first draw,
    // which may put the marker in this row. The width limit keeps the copy within saved_row.
    menu.saved_cells = cells_below_box();
    if (menu.saved_cells > 0)
        std::memcpy(menu.saved_row, cell(menu.column, menu.row + menu.rows), menu.saved_cells * 2);
}

void draw_row(int j) {
    const int i = menu.top + j;
    set_attribute(i == menu.selected ? menu_highlight_attr : menu_normal_attr);
    move_cursor(menu.column, menu.row + j);
    const char* text = i < menu.count ? spr("%-*.*s", menu.width, menu.width, menu.items[i])
                                      : spr("%-*s", menu.width, "");
    screen_printf("%s", text);
}

// "(more)" under the box while items remain below it; otherwise the row as it
// was. Nothing when the box ends at the bottom of the screen.
void draw_more_marker() {
    if (menu.saved_cells == 0) return;
    if (menu.top + menu.rows < menu.count && menu.width >= 6) {
        set_attribute(menu.saved_row[1]);
        move_cursor(menu.column + (menu.width - 6) / 2, menu.row + menu.rows);
        screen_printf("(more)");
    } else {
        // This writes video memory directly instead of through screen_printf, so the platform is
        // told afterwards.
        std::memcpy(cell(menu.column, menu.row + menu.rows), menu.saved_row, menu.saved_cells * 2);
        platform::screen_changed();
    }
}

void draw() {
    for (int j = 0; j < menu.rows; ++j) draw_row(j);
    draw_more_marker();
}

void move_up() {
    if (menu.selected == 0) return;
    if (menu.selected == menu.top) --menu.top;
    --menu.selected;
}

void move_down() {
    if (menu.selected + 1 >= menu.count) return;
    if (menu.selected == menu.top + menu.rows - 1) ++menu.top;
    ++menu.selected;
}

void page_up() {
    menu.selected -= menu.rows;
    menu.top -= menu.rows;
    if (menu.selected < 0)
        menu.selected = menu.top = 0;
    else if (menu.top < 0)
        menu.top = 0;
}

// With 25 items in 10 rows, a bar at 3 goes to 13 with top 10, then to 23, where top 20 is pulled
// back to 15 so that the last page stays full.
void page_down() {
    if (menu.count == 0) return;
    menu.selected = std::min(menu.selected + menu.rows, menu.count - 1);
    menu.top += menu.rows;
    if (menu.top + menu.rows >= menu.count) menu.top = std::max(menu.count - menu.rows, 0);
}

// The typed prefix holds the characters from the first item's indent up to
// the search column, so it is compared from the same column in every item.
bool item_matches(int i, int key) {
    const char* item = menu.items[i];
    // Keeps both the index below and the prefix comparison at the indent inside the item's text.
    if (static_cast<int>(std::strlen(item)) <= menu.search_column) return false;
    const int character = static_cast<unsigned char>(item[menu.search_column]);
    if (ascii_lower(character) != ascii_lower(key)) return false;
    return menu.search_column == menu.indent ||
           starts_with_ignoring_case(menu.typed_prefix.c_str(), item + menu.indent);
}

int find_item(int key) {
    for (int i = 0; i < menu.count; ++i)
        if (item_matches(i, key)) return i;
    return -1;
}

// An item already in view leaves the page alone. Otherwise it lands near the middle: in 10 rows
// item 12 gives top 7, while item 22 of 25 gives 15, the last full page, instead of 17.
void select_item(int i) {
    menu.selected = i;
    if (i < menu.top || i >= menu.top + menu.rows)
        menu.top = std::max(std::min(i - menu.rows / 2, menu.count - menu.rows), 0);
}

// Jumps to the item whose next character is the key; a key that continues no
// typed prefix starts a new one.
void search_letter(KeyCode key) {
    if (key == 0 || key > 0xFF) return;
    int i = find_item(key);
    // The key gets a second try as a first letter. With Save, Search and Send, typing s, e, n
    // selects each in turn; a following x matches nowhere, so the prefix is emptied and Send stays
    // selected.
    if (i < 0 && menu.search_column > menu.indent) {
        menu.search_column = menu.indent;
        menu.typed_prefix.clear();
        i = find_item(key);
    }
    if (i < 0) return;
    menu.typed_prefix += menu.items[i][menu.search_column];
    ++menu.search_column;
    select_item(i);
    draw();
}

// Handles one key; true when it decides the result.
bool handle_key(KeyCode key, std::int16_t& result) {
    switch (key) {
    case key_enter:
        // An empty list has no index to return, so such a menu needs escape_allowed, or no key
        // ends it.
        if (menu.count == 0) return false;
        result = static_cast<std::int16_t>(menu.selected);
        return true;
    case key_escape:
        result = MENU_ESCAPED;
        return menu.escape_allowed;
    case key_up:
        move_up();
        break;
    case key_down:
        move_down();
        break;
    case key_page_up:
        page_up();
        break;
    case key_page_down:
        page_down();
        break;
    default:
        search_letter(key);
        // search_letter redraws by itself when it finds an item, so the draw below is skipped.
        return false;
    }
    draw();
    return false;
}

} // namespace

void reset_selection_menu() {
    menu_highlight_attr = first_highlight_attr;
    menu_normal_attr = first_normal_attr;
}

std::int16_t menu_select(std::int16_t count, const char* const* items, std::int16_t left,
                         std::int16_t top, std::int16_t right, std::int16_t bottom,
                         bool escape_allowed) {
    set_up(count, items, left, top, right, bottom, escape_allowed);
    draw();
    set_cursor_shape(CursorShape::hidden);
    std::int16_t result = 0;
    while (!handle_key(read_key(), result)) {
    }
    restore_cursor_shape();
    return result;
}
