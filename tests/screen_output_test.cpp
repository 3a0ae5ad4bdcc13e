/*
 * Checks what screen_printf leaves in video memory and where it leaves the cursor: number and text
 * conversions, wrapping, scrolling and control characters, all within the current window. Window,
 * attribute and cursor are shared console state, so the fixture resets them before each test, and
 * a test sets its window before moving the cursor. Cells outside the window are often filled
 * first, to show that they stay as they were.
 */
#include "console/screen_output.h"

#include "console/video.h"
#include "platform/screen.h"
#include "support/console_reset.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ScreenOutput : public ::testing::Test {
  protected:
    void SetUp() override { reset_console_state(); }
};

// What one format writes from the top-left cell.
std::string written(const char* format, int value) {
    // Each call starts in the top-left cell, so the final cursor column is also the number of
    // characters written. That holds only for output that stays in the first row.
    reset_console_state();
    screen_printf(format, value);
    return cell_chars(0, 0, get_cursor_column());
}

std::string written(const char* format, const char* text) {
    reset_console_state();
    screen_printf(format, text);
    return cell_chars(0, 0, get_cursor_column());
}

TEST_F(ScreenOutput, ConversionsWidthsAndPrecisions) {
    const struct {
        const char* format;
        const char* text;
        const char* expected;
    } texts[] = {{"%8s", "ab", "      ab"},
                 {"%-8s", "ab", "ab      "},
                 {"%.3s", "abcdef", "abc"},
                 {"%5.3s", "abcdef", "  abc"},
                 {"%5.0s", "abcdef", "abcdef"},
                 {"%2s", "abcdef", "abcdef"},
                 {"[%s]", "", "[]"}};
    for (const auto& c : texts) EXPECT_EQ(written(c.format, c.text), c.expected) << c.format;

    // The rules differ from the C library's: a precision cuts digits (987 gives "98"), zeros go
    // before the sign, and hex is in upper case. Integers are 16 bits wide, so 40000 shows as
    // 40000 - 65536 = -25536. A %c of 0 writes nothing.
    const struct {
        const char* format;
        int value;
        const char* expected;
    } numbers[] = {{"%2.2d", 7, " 7"},      {"%2.2d", 987, "98"},     {"%02d", 7, "07"},
                   {"%05d", -12, "00-12"},  {"%x", 255, "FF"},        {"%X", 0, "0"},
                   {"%u", -1, "65535"},     {"%d", -32768, "-32768"}, {"%d", 0, "0"},
                   {"%d", 40000, "-25536"}, {"%d", 10000, "10000"},   {"%c", 'A', "A"},
                   {"a%cb", 0, "ab"},       {"%%", 0, "%"},           {"%ld", 5, "ld"},
                   {"%5-d", 5, "%5-d"},     {"100%", 0, "100%"}};
    for (const auto& c : numbers) EXPECT_EQ(written(c.format, c.value), c.expected) << c.format;
}

TEST_F(ScreenOutput, LongTextWrapsAtTheWindowsRightColumn) {
    // Columns 2 to 78 make 77 cells, so 23 of the 100 characters go to the next row and the cursor
    // ends at 2 + 23 = 25.
    set_window(2, 2, 78, 15, 1);
    move_cursor(2, 3);
    const std::string text(100, 'x');
    screen_printf("%s", text.c_str());
    EXPECT_EQ(cell_chars(1, 3, 79), " " + std::string(77, 'x') + " ");
    EXPECT_EQ(cell_chars(1, 4, 25), " " + std::string(23, 'x') + " ");
    EXPECT_EQ(get_cursor_column(), 25);
    EXPECT_EQ(get_cursor_row(), 4);
}

// The 80th character already moves the cursor to row 1, and the line feed then moves it on to row
// 2.
TEST_F(ScreenOutput, FullWidthLineThenLineFeedLeavesAnEmptyLine) {
    const std::string text(80, 'y');
    screen_printf("%s\nz", text.c_str());
    EXPECT_EQ(cell_chars(0, 1, 1), " ");
    EXPECT_EQ(cell_chars(0, 2, 1), "z");
}

TEST_F(ScreenOutput, LineFeedInTheBottomRowScrollsOnlyWithScrollingOn) {
    for (int scroll : {1, 0}) {
        reset_console_state();
        // Rows 5, 6 and 7 hold 'f', 'g' and 'h', so a scrolled row shows where it came from. After
        // a scroll, row 5 has 'g' in the window's 11 columns and 'f' on both sides.
        for (int row = 5; row <= 7; ++row) put_text(0, row, std::string(30, 'a' + row));
        set_window(10, 5, 20, 7, scroll);
        set_attribute(0x1E);
        move_cursor(15, 7);
        screen_printf("\n");
        EXPECT_EQ(get_cursor_column(), 10);
        EXPECT_EQ(get_cursor_row(), 7);
        if (scroll) {
            EXPECT_EQ(cell_chars(0, 5, 30),
                      std::string(10, 'f') + std::string(11, 'g') + std::string(9, 'f'));
            EXPECT_EQ(cell_chars(10, 7, 11), std::string(11, ' '));
            EXPECT_EQ(cell_attribute(10, 7), 0x1E);
            EXPECT_EQ(cell_attribute(9, 7), 0x07);
        } else {
            EXPECT_EQ(cell_chars(0, 5, 30), std::string(30, 'f'));
            EXPECT_EQ(cell_chars(0, 7, 30), std::string(30, 'h'));
        }
    }
}

// The scroll comes with the last character, not with the next one, so the digits are already in
// row 0.
TEST_F(ScreenOutput, WritingTheBottomRightCellScrollsAtOnce) {
    set_window(0, 0, 9, 1, 1);
    move_cursor(0, 1);
    screen_printf("0123456789");
    EXPECT_EQ(cell_chars(0, 0, 10), "0123456789");
    EXPECT_EQ(cell_chars(0, 1, 10), std::string(10, ' '));
    EXPECT_EQ(get_cursor_column(), 0);
    EXPECT_EQ(get_cursor_row(), 1);
}

TEST_F(ScreenOutput, FormFeedClearsTheWindowAndHomesTheCursor) {
    put_text(0, 3, std::string(80, '#'));
    set_window(2, 2, 78, 15, 1);
    set_attribute(0x1F);
    move_cursor(40, 10);
    screen_printf("%c", 12);
    EXPECT_EQ(cell_chars(0, 3, 80), "##" + std::string(77, ' ') + "#");
    EXPECT_EQ(cell_attribute(2, 2), 0x1F);
    EXPECT_EQ(cell_attribute(78, 15), 0x1F);
    EXPECT_EQ(cell_attribute(79, 15), 0x07);
    EXPECT_EQ(get_cursor_column(), 2);
    EXPECT_EQ(get_cursor_row(), 2);
}

// Backspace blanks the cell it moves to. From the left column it goes to the end of the row above,
// and in the window's top-left cell it does nothing.
TEST_F(ScreenOutput, BackspaceAndCarriageReturn) {
    put_text(0, 4, std::string(80, '#'));
    put_text(0, 5, std::string(80, '#'));
    set_window(10, 4, 20, 8, 1);
    move_cursor(10, 5);
    screen_printf("\b");
    EXPECT_EQ(get_cursor_column(), 20);
    EXPECT_EQ(get_cursor_row(), 4);
    EXPECT_EQ(cell_chars(19, 4, 3), "# #");
    move_cursor(10, 4);
    screen_printf("\b");
    EXPECT_EQ(get_cursor_column(), 10);
    EXPECT_EQ(get_cursor_row(), 4);
    EXPECT_EQ(cell_chars(10, 4, 1), "#");
    move_cursor(15, 5);
    screen_printf("ab\rc\b");
    EXPECT_EQ(cell_chars(9, 5, 9), "# ####ab#");
    EXPECT_EQ(get_cursor_column(), 10);
}

TEST_F(ScreenOutput, ControlCharactersWithoutAMeaningShowAsGlyphs) {
    screen_printf("\t\x1b[1m\x01");
    EXPECT_EQ(cell_chars(0, 0, 6), "\t\x1b[1m\x01");
    // Twelve bytes are six glyphs here: three of three bytes each and the three ASCII characters
    // between them.
    EXPECT_EQ(screen_text_row(0).substr(0, 12), "○←[1m☺");
}

TEST_F(ScreenOutput, BellSoundsUnlessItsDivisorIsZero) {
    const int before = platform::bells_rung();
    screen_printf("a\ab");
    EXPECT_EQ(platform::bells_rung(), before + 1);
    EXPECT_EQ(cell_chars(0, 0, 2), "ab");
    console.bell_divisor = 0;
    screen_printf("\a");
    EXPECT_EQ(platform::bells_rung(), before + 1);
}

// Windows and cursors that reach past the screen write only the cells on it.
TEST_F(ScreenOutput, CellsOffTheScreenAreDropped) {
    set_window(70, 20, 200, 40, 1);
    move_cursor(75, 24);
    const std::string text(300, 'q');
    screen_printf("%s\n\n\x08\x0c", text.c_str());
    // From the home position the 300 characters fill 131 + 131 + 38 cells in rows 20 to 22.
    screen_printf("%s", text.c_str());
    int written_cells = 0;
    for (int row = 0; row < screen_rows; ++row)
        for (char c : cell_chars(0, row, screen_columns)) written_cells += c == 'q';
    // The form feed blanked what the first text left; the second fills three
    // rows of 131 window columns, ten of them on the screen.
    EXPECT_EQ(written_cells, 30);
    for (int row = 20; row <= 22; ++row) EXPECT_EQ(cell_chars(70, row, 10), std::string(10, 'q'));
}

// The size includes the NUL, so a size of 5 pads to four characters.
TEST(PadWithBlanks, FillsToTheFieldButNeverCuts) {
    const struct {
        const char* text;
        int size;
        const char* expected;
    } cases[] = {{"ab", 5, "ab  "}, {"abcd", 5, "abcd"}, {"abcdef", 5, "abcdef"}, {"", 1, ""}};
    for (const auto& c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.text);
        pad_with_blanks(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected);
    }
}

} // namespace
