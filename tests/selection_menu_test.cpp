/*
 * Drives menu_select with queued keys and checks the item it returns and the screen it leaves
 * behind. Keys are queued before the call and must end with one that closes the menu, Enter or an
 * allowed Escape. The box stays on the screen after the return, so its rows, highlight and the
 * "(more)" mark in the row below can be read from video memory. The fixture fills that row with a
 * known pattern before each test, and the tests that loop over cases call SetUp again for each
 * one.
 */
#include "widgets/selection_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/video.h"
#include "console/windows.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/screen_text.h"
#include "widgets/keyboard.h"

namespace {

const char* const main_items[] = {"Generate a report to disk", "Configure report template"};

const char* const nato[] = {"Alpha",   "Bravo", "Charlie", "Delta",    "Echo",
                            "Foxtrot", "Golf",  "Hotel",   "India",    "Juliett",
                            "Kilo",    "Lima",  "Mike",    "November", "Oscar"};

// Not in alphabetical order: Avocado comes after Banana, so a search for "av" has to go past an
// item with another first letter.
const char* const fruit[] = {"Apple", "Apricot", "Banana", "Avocado"};

// The questionnaire list's box: columns 28-50, rows 8-17, "(more)" row 18.
constexpr int box_left = 28, box_top = 8, box_right = 50, box_bottom = 17;
constexpr int below_row = box_bottom + 1;
constexpr std::uint8_t below_attr = 0x31;

// The result points at two bytes, the character at [0] and the attribute at [1].
std::uint8_t* cell(int column, int row) {
    return get_video_memory() + cell_at(row, column);
}

// Cuts by bytes, so columns match only while the row up to there holds plain ASCII.
std::string row_text(int row, int column, int width) {
    return screen_text_row(row).substr(column, width);
}

class SelectionMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clear_queued_keys();
        // Cells of zero read back as blanks in the row text, which the tests of unfilled cells
        // rely on.
        std::memset(get_video_memory(), 0, screen_bytes);
        // The origin is global and one test moves it, so it goes back to the corner here.
        set_window_origin(0, 0);
        menu_highlight_attr = 0x70;
        menu_normal_attr = 0x3F;
        // A recognisable row under the box, to see "(more)" come and go.
        for (int c = 0; c < screen_columns; ++c) {
            cell(c, below_row)[0] = '-';
            cell(c, below_row)[1] = below_attr;
        }
    }

    std::int16_t run(int count, const char* const* items, std::initializer_list<KeyCode> keys,
                     bool escape_allowed = true) {
        platform::queue_keys(keys);
        return menu_select(static_cast<std::int16_t>(count), items, box_left, box_top, box_right,
                           box_bottom, escape_allowed);
    }

    // The row under the box is exactly as it was before the menu.
    bool below_row_untouched() {
        // Compares the whole screen row, not only the part under the box, and both the character
        // and the attribute.
        for (int c = 0; c < screen_columns; ++c)
            if (cell(c, below_row)[0] != '-' || cell(c, below_row)[1] != below_attr) return false;
        return true;
    }
};

struct KeyCase {
    const char* name;
    int count;
    const char* const* items;
    std::vector<KeyCode> keys;
    std::int16_t expected;
};

// Letters build up a prefix: 'a', 'p', 'r' goes from Apple to Apricot. When no item continues the
// prefix, the last letter starts a new search, so a 'b' after "apr" finds Banana, while a 'v'
// finds nothing and leaves the item as it is. A page is ten items, stopped at the ends of the
// list: 0, 10, then 14. On an empty list Enter does not close the menu, only Escape does.
TEST_F(SelectionMenuTest, KeysChooseTheExpectedItem) {
    const KeyCase cases[] = {
        {"enter at start", 2, main_items, {key_enter}, 0},
        {"down twice stops at last", 2, main_items, {key_down, key_down, key_enter}, 1},
        {"up on first stays", 2, main_items, {key_up, key_enter}, 0},
        {"down then up", 2, main_items, {key_down, key_up, key_enter}, 0},
        {"page down to last", 2, main_items, {key_page_down, key_enter}, 1},
        {"page up back to first", 2, main_items, {key_page_down, key_page_up, key_enter}, 0},
        {"escape", 2, main_items, {key_escape}, MENU_ESCAPED},
        {"letter c", 2, main_items, {'c', key_enter}, 1},
        {"c then g starts a new search", 2, main_items, {'c', 'g', key_enter}, 0},
        {"unknown letter changes nothing", 2, main_items, {'x', key_enter}, 0},
        {"extended key is no letter", 2, main_items, {key_down, key_f1, key_enter}, 1},
        {"prefix ap then r", 4, fruit, {'a', 'p', 'r', key_enter}, 1},
        {"upper case prefix", 4, fruit, {'A', 'P', 'R', key_enter}, 1},
        {"a then v", 4, fruit, {'a', 'v', key_enter}, 3},
        {"no continuation keeps item", 4, fruit, {'a', 'p', 'r', 'v', key_enter}, 1},
        {"no continuation, new first letter", 4, fruit, {'a', 'p', 'r', 'b', key_enter}, 2},
        {"end of item never matches", 4, fruit, {'a', 'p', 'p', 'l', 'e', 'x', key_enter}, 0},
        {"down 12 in long list",
         15,
         nato,
         {key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
          key_down, key_down, key_down, key_enter},
         12},
        {"page down in long list", 15, nato, {key_page_down, key_enter}, 10},
        {"page down twice clamps", 15, nato, {key_page_down, key_page_down, key_enter}, 14},
        {"page down, page up", 15, nato, {key_page_down, key_page_up, key_enter}, 0},
        {"page up from item 12",
         15,
         nato,
         {key_page_down, key_down, key_down, key_page_up, key_enter},
         2},
        {"letter jumps far", 15, nato, {'o', key_enter}, 14},
        {"escape on an empty list",
         0,
         nato,
         {key_enter, key_down, key_page_down, key_escape},
         MENU_ESCAPED},
    };
    for (const KeyCase& c : cases) {
        // The framework calls SetUp once for the whole test, so the screen and the queue are reset
        // by hand for each case.
        SetUp();
        platform::clear_queued_keys();
        for (KeyCode k : c.keys) platform::queue_key(k);
        const std::int16_t result = menu_select(static_cast<std::int16_t>(c.count), c.items,
                                                box_left, box_top, box_right, box_bottom, true);
        EXPECT_EQ(result, c.expected) << c.name << "\n" << screen_text();
    }
}

TEST_F(SelectionMenuTest, EscapeNotAllowedIsIgnored) {
    // The result 1 shows that the Down between the two Escapes was still acted on.
    EXPECT_EQ(run(2, main_items, {key_escape, key_down, key_escape, key_enter}, false), 1);
}

TEST_F(SelectionMenuTest, DrawsRowsFilledToTheWidthWithTheHighlightOnTheSelectedRow) {
    // The box is 23 columns wide: the first item is padded to that width and the second is cut
    // after "than".
    const char* const items[] = {"Short", "An item far longer than the box is wide"};
    run(2, items, {key_down, key_enter});
    EXPECT_EQ(row_text(box_top, box_left, 23), "Short                  ");
    EXPECT_EQ(row_text(box_top + 1, box_left, 23), "An item far longer than");
    EXPECT_EQ(row_text(box_top + 1, box_left + 23, 1), " ") << "cut at the box's edge";
    for (int c = box_left; c <= box_right; ++c) {
        EXPECT_EQ(cell(c, box_top)[1], 0x3F) << c;
        EXPECT_EQ(cell(c, box_top + 1)[1], 0x70) << c;
    }
    // A list shorter than the box leaves blank rows and the row below as it was.
    for (int r = box_top + 2; r <= box_bottom; ++r)
        EXPECT_EQ(row_text(r, box_left, 23), std::string(23, ' ')) << r;
    EXPECT_TRUE(below_row_untouched()) << screen_text_row(below_row);
}

TEST_F(SelectionMenuTest, ShowsMoreUnderABoxWithItemsBelowIt) {
    run(15, nato, {key_enter});
    // The six characters start at (23 - 6) / 2 = 8 columns into the box. Only they are written;
    // the dashes around them and the row's attribute stay.
    EXPECT_EQ(row_text(below_row, box_left, 23), "--------(more)---------");
    EXPECT_EQ(cell(box_left + 8, below_row)[1], below_attr);
    EXPECT_EQ(row_text(box_bottom, box_left, 7), "Juliett");
}

TEST_F(SelectionMenuTest, TenItemsInTenRowsShowNoMore) {
    // Ten Downs from item 0 stop at item 9, the last row of the box, so nothing scrolls.
    run(10, nato,
        {key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
         key_down, key_enter});
    EXPECT_EQ(row_text(box_top, box_left, 5), "Alpha");
    EXPECT_TRUE(below_row_untouched()) << screen_text_row(below_row);
}

TEST_F(SelectionMenuTest, ScrollingKeepsTheSelectedItemInTheBox) {
    struct ScrollCase {
        const char* name;
        std::vector<KeyCode> keys;
        const char* first_row;
        bool more;
    };
    // With 15 items in ten rows the first row is item 5 at most, and "(more)" shows while it is
    // less. The search for Mike, item 12, would centre at 12 - 5 = 7 and is held at 5, Foxtrot.
    // After a page down, six Ups go from item 10 to 4, one above the top row, so Echo becomes the
    // first.
    const ScrollCase cases[] = {
        {"down from item 9 scrolls by one",
         {key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down, key_down,
          key_down},
         "Bravo",
         true},
        {"page down shows the last ten", {key_page_down}, "Foxtrot", false},
        {"page down then up at the top", {key_page_down, key_page_up}, "Alpha", true},
        {"letter search centres the item", {'m'}, "Foxtrot", false},
        {"letter search inside the box keeps top", {'d'}, "Alpha", true},
        {"up at the top scrolls back",
         {key_page_down, key_up, key_up, key_up, key_up, key_up, key_up},
         "Echo",
         true},
    };
    for (const ScrollCase& c : cases) {
        SetUp();
        for (KeyCode k : c.keys) platform::queue_key(k);
        platform::queue_key(key_enter);
        menu_select(15, nato, box_left, box_top, box_right, box_bottom, true);
        // Only as many characters as the name has are compared, as the rest of the row is padding.
        EXPECT_EQ(row_text(box_top, box_left, 23).substr(0, std::strlen(c.first_row)), c.first_row)
            << c.name << "\n"
            << screen_text();
        EXPECT_EQ(!below_row_untouched(), c.more) << c.name << "\n" << screen_text();
    }
}

TEST_F(SelectionMenuTest, LetterSearchPutsAFarItemInTheMiddleRow) {
    platform::queue_keys({'h', key_enter});
    // The box has four rows here, so Hotel, item 7, puts item 7 - 4 / 2 = 5 in the first row and
    // itself in the third.
    EXPECT_EQ(menu_select(15, nato, box_left, box_top, box_right, box_top + 3, true), 7);
    EXPECT_EQ(row_text(box_top, box_left, 7), "Foxtrot") << screen_text();
    EXPECT_EQ(row_text(box_top + 2, box_left, 5), "Hotel") << screen_text();
}

TEST_F(SelectionMenuTest, BoxIsPlacedRelativeToTheWindowOrigin) {
    // Column 0, row 0 of the box becomes column 10, row 2 of the screen; both items are exactly 25
    // characters, the width of the box.
    set_window_origin(10, 2);
    platform::queue_keys({key_enter});
    menu_select(2, main_items, 0, 0, 24, 1, true);
    EXPECT_EQ(row_text(2, 10, 25), "Generate a report to disk");
    EXPECT_EQ(row_text(3, 10, 25), "Configure report template");
}

TEST_F(SelectionMenuTest, HidesTheCursorWhileRunningAndRestoresItsShape) {
    // Set just before the run, so the menu has to bring back the shape it found and not a fixed
    // one.
    set_cursor_shape(CursorShape::half_block);
    run(2, main_items, {key_enter});
    EXPECT_EQ(get_cursor_shape(), CursorShape::half_block);
}

} // namespace
