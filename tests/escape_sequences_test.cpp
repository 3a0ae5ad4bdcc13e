/*
 * Sends escape sequences through screen_printf and checks the attribute, cursor, scroll region and
 * cells they leave in the global console state. The parser keeps an unfinished sequence between
 * calls, so SetUp resets everything before it sets the window, turns interpretation on and places
 * the cursor. Positions in sequences count from 1 inside the window, while the cursor functions
 * and the expected values use screen columns and rows.
 */
#include "console/escape_sequences.h"

#include "console/screen_output.h"
#include "console/video.h"
#include "support/console_reset.h"

#include <gtest/gtest.h>

namespace {

// Interpretation on in the question window of the template editor (rows 2-15,
// columns 2-78), the cursor at (10, 5), white on black.
class EscapeSequences : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_console_state();
        set_window(2, 2, 78, 15, 1);
        set_ansi_mode(1);
        move_cursor(10, 5);
    }
};

// The low four bits are the foreground and the high four the background. ANSI colour numbers have
// red and blue the other way round, so 44;31 gives 0x14. An omitted parameter counts as 1, which
// makes a bare m set bright instead of resetting, and 256 wraps to 0 and resets.
TEST_F(EscapeSequences, ColourCodesChangeTheAttribute) {
    const struct {
        const char* sequence;
        std::uint8_t before, after;
    } cases[] = {
        {"\x1b[1;33m", 0x17, 0x1E},   {"\x1b[0m", 0x4E, 0x07},  {"\x1b[m", 0x07, 0x0F},
        {"\x1b[2m", 0x0F, 0x07},      {"\x1b[4m", 0x07, 0x01},  {"\x1b[5m", 0x07, 0x87},
        {"\x1b[7m", 0x8F, 0xF8},      {"\x1b[8m", 0x4E, 0x00},  {"\x1b[44;31m", 0x07, 0x14},
        {"\x1b[3;9;49m", 0x1E, 0x1E}, {"\x1b[99m", 0x1E, 0x1E}, {"\x1b[256m", 0x1E, 0x07}};
    for (const auto& c : cases) {
        console.attribute = c.before;
        screen_printf("%s", c.sequence);
        // Skipping the escape byte keeps the failure text printable.
        EXPECT_EQ(console.attribute, c.after) << c.sequence + 1;
        EXPECT_EQ(get_cursor_column(), 10) << c.sequence + 1;
    }
}

// From the window's corner at (2, 2), 5;10H leads to row 2 + 5 - 1 = 6 and column 2 + 10 - 1 = 11.
// A missing number is 1, and counts above 127, such as 200 and 250, still move in the right
// direction and stop at the edge.
TEST_F(EscapeSequences, MovesStopAtTheEdgesOfTheTextArea) {
    const struct {
        const char* sequence;
        int column, row;
    } cases[] = {{"\x1b[5;10H", 11, 6}, {"\x1b[H", 2, 2},       {"\x1b[99A", 10, 2},
                 {"\x1b[200A", 10, 2},  {"\x1b[2B", 10, 7},     {"\x1b[99b", 10, 15},
                 {"\x1b[3C", 13, 5},    {"\x1b[250C", 78, 5},   {"\x1b[99D", 2, 5},
                 {"\x1b[;5f", 6, 2},    {"\x1b[30;99H", 78, 15}};
    for (const auto& c : cases) {
        move_cursor(10, 5);
        screen_printf("%s", c.sequence);
        EXPECT_EQ(get_cursor_column(), c.column) << c.sequence + 1;
        EXPECT_EQ(get_cursor_row(), c.row) << c.sequence + 1;
    }
}

TEST_F(EscapeSequences, SavedPositionComesBack) {
    screen_printf("\x1b[s\x1b[9;9Hxy\x1b[u");
    EXPECT_EQ(get_cursor_column(), 10);
    EXPECT_EQ(get_cursor_row(), 5);
}

TEST_F(EscapeSequences, UnknownSequencesShowAsGlyphs) {
    screen_printf("\x1b[1J");
    // Only the escape, the bracket and the final letter appear. The parameters have already been
    // consumed.
    EXPECT_EQ(cell_chars(10, 5, 3), "\x1b[J");
    move_cursor(10, 6);
    screen_printf("\x1bxy");
    EXPECT_EQ(cell_chars(10, 6, 3), "\x1bxy");
    move_cursor(10, 7);
    screen_printf("\x1b[3;4R");
    EXPECT_EQ(cell_chars(10, 7, 4), "\x1b[R ");
    move_cursor(10, 8);
    // The first escape is shown as a glyph and the second begins a new sequence, so z comes out
    // bright.
    screen_printf("\x1b\x1b[1mz");
    EXPECT_EQ(cell_chars(10, 8, 2), "\x1bz");
    EXPECT_EQ(cell_attribute(11, 8), 0x0F);
}

TEST_F(EscapeSequences, ErasingUsesTheCurrentAttribute) {
    // The fill covers the whole screen, so an erase that goes past the window shows.
    for (int row = 0; row < 25; ++row) put_text(0, row, std::string(80, '#'));
    console.attribute = 0x1F;
    screen_printf("\x1b[K");
    // Only columns 10 to 78 are cleared, from the cursor to the window's right edge.
    EXPECT_EQ(cell_chars(0, 5, 80), std::string(10, '#') + std::string(69, ' ') + "#");
    EXPECT_EQ(cell_attribute(78, 5), 0x1F);
    move_cursor(40, 14);
    screen_printf("\x1b[J");
    EXPECT_EQ(cell_chars(0, 14, 80), std::string(40, '#') + std::string(39, ' ') + "#");
    EXPECT_EQ(cell_chars(0, 15, 80), "##" + std::string(77, ' ') + "#");
    EXPECT_EQ(cell_chars(0, 16, 80), std::string(80, '#'));
    EXPECT_EQ(get_cursor_column(), 40);
    screen_printf("\x1b[2J");
    EXPECT_EQ(cell_chars(0, 2, 80), "##" + std::string(77, ' ') + "#");
    EXPECT_EQ(get_cursor_column(), 2);
    EXPECT_EQ(get_cursor_row(), 2);
}

// 3;5 becomes rows 4 to 6. A bottom below the window or above the top leaves the region as it was,
// and no parameters at all count as 1;1, a region of the single row 2.
TEST_F(EscapeSequences, ScrollRegionConfinesNewLines) {
    const struct {
        const char* sequence;
        int top, bottom;
    } cases[] = {
        {"\x1b[3;5r", 4, 6}, {"\x1b[3;20r", 2, 15}, {"\x1b[r", 2, 2}, {"\x1b[5;3r", 2, 15}};
    for (const auto& c : cases) {
        console.region_top = 2;
        console.region_bottom = 15;
        move_cursor(10, 5);
        screen_printf("%s", c.sequence);
        EXPECT_EQ(console.region_top, c.top) << c.sequence + 1;
        EXPECT_EQ(console.region_bottom, c.bottom) << c.sequence + 1;
        EXPECT_EQ(get_cursor_row(), 5);
    }
    // Rows 4 to 6: a line feed in row 6 scrolls only those rows.
    console.region_top = 4;
    console.region_bottom = 6;
    for (int row = 2; row <= 15; ++row) put_text(2, row, std::string(1, 'a' + row));
    move_cursor(2, 6);
    screen_printf("\n");
    std::string column;
    for (int row = 3; row <= 7; ++row) column += cell_chars(2, row, 1);
    // Rows 3 to 7 held d, e, f, g and h. The e scrolls out, f and g move up, row 6 becomes blank,
    // and d and h outside the region stay.
    EXPECT_EQ(column, "dfg h");
    EXPECT_EQ(get_cursor_row(), 6);
}

TEST_F(EscapeSequences, IndexAndReverseIndexScrollAtTheEdges) {
    for (int row = 2; row <= 15; ++row) put_text(2, row, std::string(1, 'a' + row));
    move_cursor(20, 15);
    // The literal is split because D is a hexadecimal digit and would otherwise be read as part of
    // the escape byte.
    screen_printf("\x1b"
                  "D");
    EXPECT_EQ(cell_chars(2, 14, 1), "p");
    EXPECT_EQ(cell_chars(2, 15, 1), " ");
    // Index also returns to the left edge, whereas reverse index further down keeps column 20.
    EXPECT_EQ(get_cursor_column(), 2);
    move_cursor(20, 2);
    screen_printf("\x1bM");
    EXPECT_EQ(cell_chars(2, 2, 1), " ");
    // The first scroll had moved the d of row 3 up to row 2, and this one brings it back down.
    EXPECT_EQ(cell_chars(2, 3, 1), "d");
    move_cursor(20, 8);
    screen_printf("\x1bM");
    EXPECT_EQ(get_cursor_column(), 20);
    EXPECT_EQ(get_cursor_row(), 7);
}

TEST_F(EscapeSequences, SequenceSplitOverCallsActsAsOne) {
    screen_printf("\x1b[");
    screen_printf("1");
    screen_printf(";3");
    screen_printf("3mA");
    EXPECT_EQ(cell_chars(10, 5, 1), "A");
    EXPECT_EQ(cell_attribute(10, 5), 0x0E);
}

TEST_F(EscapeSequences, InterpretationOffShowsTheCharactersAndPausesASequence) {
    screen_printf("\x1b[1");
    set_ansi_mode(0);
    screen_printf("\x1b[m");
    EXPECT_EQ(cell_chars(10, 5, 3), "\x1b[m");
    set_ansi_mode(1);
    // The parameter 1 from before the pause is still held, so this m sets bright. The complete
    // sequence shown meanwhile did not disturb it.
    screen_printf("m");
    EXPECT_EQ(console.attribute, 0x0F);
}

// More parameters than slots never write past them.
TEST_F(EscapeSequences, TooManyParametersAreDropped) {
    // The ones use up all the slots, so the 44 at the end is lost and the background stays black,
    // but the m still ends the sequence and X prints.
    screen_printf("\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;44mX");
    EXPECT_EQ(console.attribute, 0x0F);
    EXPECT_EQ(cell_chars(10, 5, 1), "X");
}

} // namespace
