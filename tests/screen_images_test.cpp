/*
 * Compares the ready-made screen images with the windows they should show. Each test lists runs of
 * glyphs with their position and attribute, and check() looks up the run's first cell, converts
 * the characters to UTF-8 and then compares the attributes one by one. A window is described in
 * pieces because its title, frame and text differ in attribute, and a run can hold only one. The
 * wording is compared exactly, so a changed image needs the same change here.
 */
#include "console/screen_images.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes a string and not a char because a frame glyph such as "─" is three bytes in UTF-8.
std::string repeat(const std::string& glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
}

// Counts the bytes that start a character, skipping continuation bytes, which have the bits 10 on
// top. "┌─" is six bytes but gives 2, the number of screen cells it fills.
int glyph_count(const std::string& utf8) {
    int count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

struct Expected {
    const ScreenImage* image;
    const char* name;
    // Column comes first here, while cell_at takes the row first.
    int column, row;
    std::string text; // UTF-8 glyphs
    std::uint8_t attribute;
};

void check(const Expected& e) {
    const int count = glyph_count(e.text);
    // A cell is two bytes, the character and then its attribute, hence the index i * 2 + 1 below.
    // The run must end within its row, as the cells are read straight on.
    const std::uint8_t* cells = e.image->cells + cell_at(e.row, e.column);
    EXPECT_EQ(platform::cells_as_utf8(cells, count), e.text)
        << e.name << " (" << e.column << "," << e.row << ")";
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(cells[i * 2 + 1], e.attribute)
            << e.name << " (" << e.column + i << "," << e.row << ") " << e.text;
}

// The error, generating and reading windows stand side by side in rows 0 to 4, at columns 0-30,
// 31-53 and 54-76. The menu lies inside the main window, at columns 27-53 and rows 19-23. Pieces
// of a row join without gaps: the error title row is 2 + 8 + 21 = 31 cells.
TEST(ScreenImages, MainImageWindows) {
    const ScreenImage* m = &main_image;
    const Expected cases[] = {
        {m, "error", 0, 0, "┌─", 0x40},
        {m, "error", 2, 0, " Error! ", 0x70},
        {m, "error", 10, 0, repeat("─", 20) + "┐", 0x40},
        {m, "error", 0, 1, "│" + repeat(" ", 29) + "│", 0x40},
        {m, "error", 0, 2, "│", 0x40},
        {m, "error", 1, 2, repeat(" ", 28), 0x4E},
        {m, "error", 29, 2, " │", 0x40},
        {m, "error", 0, 4, "└──────<< Hit any key >>──────┘", 0x40},
        {m, "generating", 31, 0, "┌─", 0x30},
        {m, "generating", 33, 0, " Generating Report ", 0x70},
        {m, "generating", 31, 2, "│    ", 0x30},
        {m, "generating", 36, 2, "Please wait...", 0xBE},
        {m, "generating", 31, 4, "└" + repeat("─", 21) + "┘", 0x30},
        {m, "reading", 54, 0, "┌─", 0x30},
        {m, "reading", 56, 0, " Reading Data ", 0x70},
        {m, "reading", 54, 2, "│ Reading ", 0x30},
        {m, "reading", 64, 2, repeat(" ", 10), 0x3F},
        {m, "reading", 74, 2, "  │", 0x30},
        {m, "reading", 54, 4, "└" + repeat("─", 21) + "┘", 0x30},
        {m, "main", 13, 6, "┌─", 0x1A},
        {m, "main", 15, 6, " Poll/Questionnaire Reporting Utility ", 0x70},
        {m, "main", 53, 6, repeat("─", 13) + "┐", 0x1A},
        {m, "main", 13, 7, "│" + repeat(" ", 52) + "│", 0x1A},
        {m, "main", 16, 8, "This utility will generate a report on any polls", 0x1F},
        {m, "main", 16, 9, "and questionnaries you have online.  Before", 0x1F},
        {m, "main", 16, 10, "generating the report, you have the option of", 0x1F},
        {m, "main", 16, 11, "first entering in a \"template\" -- this is used", 0x1F},
        {m, "main", 16, 12, "to help classify the answers given by users.", 0x1F},
        {m, "main", 16, 13, "After the report has been generated, it can be", 0x1F},
        {m, "main", 16, 14, "found in the DOS text file QORPLRPT.TXT.  (You", 0x1F},
        {m, "main", 16, 15, "may also generate this report directly from DOS", 0x1F},
        {m, "main", 16, 16, "by typing:  \"QORPLRPT -R\".)  Please select an", 0x1F},
        {m, "main", 16, 17, "option, or hit ESC to exit:", 0x1F},
        {m, "main", 13, 18, "│" + repeat(" ", 52) + "│", 0x1A},
        {m, "main", 13, 24, "└" + repeat("─", 52) + "┘", 0x1A},
        {m, "menu", 27, 19, "┌─", 0x1F},
        {m, "menu", 29, 19, " Use ↑↓ and ENTER ", 0x70},
        {m, "menu", 47, 19, repeat("─", 6) + "┐", 0x1F},
        {m, "menu", 27, 20, "│", 0x1F},
        {m, "menu", 28, 20, repeat(" ", 25), 0x1E},
        {m, "menu", 28, 22, repeat(" ", 25), 0x1E},
        {m, "menu", 53, 22, "│", 0x1F},
        {m, "menu", 27, 23, "└" + repeat("─", 25) + "┘", 0x1F},
    };
    for (const Expected& e : cases) check(e);
}

// Runs of blanks are listed for their attributes. In the template window, row 21 differs from rows
// 20 and 22 only in having 0x2F instead of 0x20, which the text comparison alone would not notice.
TEST(ScreenImages, QuestionImageFrames) {
    const ScreenImage* q = &question_image;
    const Expected cases[] = {
        {q, "question", 0, 0, "┌─", 0x09},
        {q, "question", 2, 0, " Current Questionnaire:" + repeat(" ", 10), 0x70},
        {q, "question", 35, 0, repeat("─", 29), 0x09},
        {q, "question", 64, 0, " Question #   ", 0x70},
        {q, "question", 78, 0, "─┐", 0x09},
        {q, "question", 0, 1, "│" + repeat(" ", 78) + "│", 0x09},
        {q, "question", 0, 15, "│" + repeat(" ", 78) + "│", 0x09},
        {q, "question", 0, 16, "└" + repeat("─", 78) + "┘", 0x09},
        {q, "template", 4, 19, "┌─", 0x21},
        {q, "template", 6, 19,
         " Enter template for this question (F1 for help, PgUp/PgDn to scan): ", 0x70},
        {q, "template", 74, 19, "─┐", 0x21},
        {q, "template", 5, 20, repeat(" ", 70), 0x20},
        {q, "template", 4, 21, "│", 0x21},
        {q, "template", 5, 21, repeat(" ", 70), 0x2F},
        {q, "template", 5, 22, repeat(" ", 70), 0x20},
        {q, "template", 4, 23, "└" + repeat("─", 70) + "┘", 0x21},
    };
    for (const Expected& e : cases) check(e);
}

// The image holds two windows, one in rows 0 to 4 and the other in rows 5 to 24. The last line of
// the help window has three dashes on the left and four on the right, because its 45-character
// prompt leaves 7 of the 52 inner columns.
TEST(ScreenImages, HelpImageWindows) {
    const ScreenImage* h = &help_image;
    const Expected cases[] = {
        {h, "created", 13, 0, "┌─", 0x1A},
        {h, "created", 15, 0, " Template Created! ", 0x70},
        {h, "created", 13, 2, "│ ", 0x1A},
        {h, "created", 15, 2, "You may now generate a report with this template!", 0x1E},
        {h, "created", 13, 4, "└────<Hit any key to return to main report menu>────┘", 0x1A},
        {h, "help", 13, 5, "┌─", 0x1A},
        {h, "help", 15, 5, " Template Creation Help ", 0x70},
        {h, "help", 16, 7, "Each question's template is made up of all the", 0x1F},
        {h, "help", 16, 8, "answers that you wish the final report to tally,", 0x1F},
        {h, "help", 16, 9, "separated by spaces.  If you wish to specify an", 0x1F},
        {h, "help", 16, 10, "answer with a space in it, use a ^ in the", 0x1F},
        {h, "help", 16, 11, "template.  The * character matches any string of", 0x1F},
        {h, "help", 16, 12, "characters.  Here are some example templates:", 0x1F},
        {h, "help", 13, 13, "│" + repeat(" ", 52) + "│", 0x1A},
        {h, "help", 17, 14, "y* n* * ......... (used for a yes/no question)", 0x1F},
        {h, "help", 17, 15, "a b c d e * ..... (used for multipe choice)", 0x1F},
        {h, "help", 17, 16, "George^Washington (used in a history question)", 0x1F},
        {h, "help", 16, 18, "Using an * as the last answer in the template", 0x1F},
        {h, "help", 16, 19, "has the effect of an \"other\" tally in the final", 0x1F},
        {h, "help", 16, 20, "report.  If you need templates longer than 60", 0x1F},
        {h, "help", 16, 21, "characters, you can edit the QORPLRPT.SPC file", 0x1F},
        {h, "help", 16, 22, "yourself (see the manual for details).", 0x1F},
        {h, "help", 13, 24, "└───<Hit ESC to exit, or any other key to return>────┘", 0x1A},
    };
    for (const Expected& e : cases) check(e);
}

// The frame spans columns 26-52 and rows 6-18. Rows 7 and 17 are the first and last inside it, so
// these two checks fix its height.
TEST(ScreenImages, PickImageWindow) {
    const ScreenImage* p = &pick_image;
    const Expected cases[] = {
        {p, "pick", 26, 6, "┌─", 0x3F},
        {p, "pick", 28, 6, " Pick one to configure ", 0x70},
        {p, "pick", 51, 6, "─┐", 0x3F},
        {p, "pick", 26, 7, "│" + repeat(" ", 25) + "│", 0x3F},
        {p, "pick", 26, 17, "│" + repeat(" ", 25) + "│", 0x3F},
        {p, "pick", 26, 18, "└" + repeat("─", 25) + "┘", 0x3F},
    };
    for (const Expected& e : cases) check(e);
}

// The box is 67 cells wide and nine rows high, but its cells are found with the same cell_at as
// those of a full screen, so its rows must be stored with that spacing.
TEST(ScreenImages, CatastropheBox) {
    const ScreenImage* b = &catastrophe_box;
    std::vector<Expected> cases = {
        {b, "box", 0, 0, "█" + repeat("▀", 65) + "█", 0xDE},
        {b, "box", 0, 8, "█" + repeat("▄", 65) + "█", 0xDE},
    };
    // Each row is 2 + 1 + 61 + 1 + 2 = 67 cells: outer edge, inner edge, interior and the two
    // edges again. The inner frame's top and bottom are half blocks in rows 1 and 7, and only rows
    // 2 to 6 have the plain interior with its own attribute.
    for (int row = 1; row <= 7; ++row) {
        const std::string inner = row == 1 ? "▀" : row == 7 ? "▄" : " ";
        cases.push_back({b, "box", 0, row, "█ ", 0xDE});
        cases.push_back({b, "box", 2, row, "█", 0x4E});
        const std::uint8_t interior = row == 1 || row == 7 ? 0x4E : 0x4F;
        cases.push_back({b, "box", 3, row, repeat(inner, 61), interior});
        cases.push_back({b, "box", 64, row, "█", 0x4E});
        cases.push_back({b, "box", 65, row, " █", 0xDE});
    }
    for (const Expected& e : cases) check(e);
}

} // namespace
