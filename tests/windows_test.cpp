/*
 * Tests how windows are copied from screen images to the display: the opening animation, the
 * shadow, clipping at the screen's edges, saving and restoring, and the conversion for monochrome.
 * The fixture paints the screen with dots and installs a pause hook, so each pause of the
 * animation records the rectangle that no longer shows dots. The tests compare that list with the
 * expected growth, or compare the final cells with the image. Steps, pauses and console settings
 * are global, so the fixture sets them anew for each test.
 */
#include "console/windows.h"

#include "console/screen_images.h"
#include "console/video.h"
#include "platform/screen.h"
#include "support/console_reset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Both corners are inclusive, in screen columns and rows. The defaulted comparison lets whole
// vectors of steps be compared at once, and the stream operator below makes a failed comparison
// readable.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// The cells that are no longer the '.' background, at every pause.
std::vector<Rect> steps;
// The length passed to each pause; entry i belongs to steps[i].
std::vector<int> pauses;

void record_step(int milliseconds) {
    // Starts inside out, so the first changed cell sets all four sides. On an untouched screen it
    // stays (80,25)-(-1,-1). Characters alone are looked at, so a shadow, which changes
    // attributes, does not enlarge the rectangle.
    Rect r{80, 25, -1, -1};
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (cell_chars(column, row, 1) != ".") {
                r.left = std::min(r.left, column);
                r.top = std::min(r.top, row);
                r.right = std::max(r.right, column);
                r.bottom = std::max(r.bottom, row);
            }
    steps.push_back(r);
    pauses.push_back(milliseconds);
}

class Windows : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_console_state();
        // Attribute 7Fh differs from the shadow's 07h, so shaded cells can be told from the
        // background.
        for (int row = 0; row < 25; ++row) put_text(0, row, std::string(80, '.'), 0x7F);
        steps.clear();
        pauses.clear();
        platform::set_pause_hook(record_step);
        console.animate_windows = 1;
    }
    // Without this, windows opened by later tests would still be recorded here.
    void TearDown() override { platform::set_pause_hook(nullptr); }
};

// Compares characters and attributes, two bytes a cell, along one row. The column comes first in
// these parameters, but cell_at takes the row first.
bool same_cells(const ScreenImage& image, int image_column, int image_row, int column, int row,
                int count) {
    return std::memcmp(image.cells + cell_at(image_row, image_column),
                       platform::video_cells() + cell_at(row, column), count * 2) == 0;
}

TEST_F(Windows, MainMenuGrowsFromItsCentreInFourteenSteps) {
    show_window_at(&main_image, 13, 6, 66, 24, 13, 4);
    // 54x19 at (13, 4): centre column 40, centre row 13; n columns on each side
    // of the centre and m rows, the odd middle row counted in both halves.
    std::vector<Rect> expected;
    const int ns[] = {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 27};
    for (int step = 0; step < 14; ++step) {
        // The width grows by two columns on each side until half of 54 is reached, the height by
        // one row until 10. Step 0 is (38,13)-(41,13). From the tenth step on only the sides move,
        // and the last step is (13,4)-(66,22).
        const int n = ns[step], m = std::min(step + 1, 10);
        expected.push_back(Rect{40 - n, 13 - m + 1, 40 + n - 1, 13 + m - 1});
    }
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(pauses, std::vector<int>(14, 10));
    for (int row = 0; row < 19; ++row)
        EXPECT_TRUE(same_cells(main_image, 13, 6 + row, 13, 4 + row, 54)) << row;
}

TEST_F(Windows, FirstStepShowsTheCornersOfTheImageRectangle) {
    // Static so that the lambda can use it without a capture, and cleared because it would
    // otherwise keep its text when the test is repeated in one process.
    static std::string first_step;
    first_step.clear();
    platform::set_pause_hook([](int) {
        if (first_step.empty()) first_step = cell_chars(38, 13, 4);
    });
    show_window_at(&main_image, 13, 6, 66, 24, 13, 4);
    // Odd height: the bottom pieces land on the middle row over the top ones.
    EXPECT_EQ(first_step, "\xC0\xC4\xC4\xD9");
}

TEST_F(Windows, OneStepWithoutAnimationAndForOneCell) {
    console.animate_windows = 0;
    show_window_at(&main_image, 13, 6, 66, 24, 13, 4);
    // Even without animation there is one pause, taken when the whole window is already visible.
    EXPECT_EQ(steps, (std::vector<Rect>{{13, 4, 66, 22}}));
    for (int animate : {0, 1}) {
        console.animate_windows = animate;
        steps.clear();
        for (int row = 0; row < 25; ++row) put_text(0, row, std::string(80, '.'));
        // A single cell has no half to grow from, so both settings must give the same one step.
        show_window_at(&main_image, 0, 0, 0, 0, 5, 5);
        EXPECT_EQ(steps, (std::vector<Rect>{{5, 5, 5, 5}})) << animate;
    }
}

TEST_F(Windows, ReadingWindowLandsWithItsShadow) {
    show_window_at(&main_image, 54, 0, 76, 4, 28, 8);
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(same_cells(main_image, 54, row, 28, 8 + row, 23));
    // The 23x5 window covers columns 28 to 50 and rows 8 to 12. Its shadow is shifted two columns
    // right and one row down, which gives row 13 from column 30 to 52 and columns 51 and 52 from
    // row 9 to 13.
    for (int column = 0; column < 80; ++column) {
        const bool shaded = column >= 30 && column <= 52;
        EXPECT_EQ(cell_attribute(column, 13), shaded ? 0x07 : 0x7F) << column;
    }
    for (int row = 0; row < 25; ++row) {
        const bool shaded = row >= 9 && row <= 13;
        EXPECT_EQ(cell_attribute(51, row), shaded ? 0x07 : 0x7F) << row;
        EXPECT_EQ(cell_attribute(52, row), shaded ? 0x07 : 0x7F) << row;
        EXPECT_EQ(cell_attribute(53, row), 0x7F) << row;
    }
    EXPECT_EQ(window_origin_column(), 28);
    EXPECT_EQ(window_origin_row(), 8);
    // The shadow recolours a cell but keeps its character.
    EXPECT_EQ(cell_chars(51, 13, 1), ".");
}

TEST_F(Windows, ShadowOnlyWhereItFallsOnTheScreen) {
    const struct {
        int left, top, right, bottom;
        std::vector<int> shaded_row_columns; // columns shaded in the row below
        std::vector<int> shaded_columns;     // columns shaded beside the rows
    } cases[] = {
        {0, 0, 79, 16, {2, 79}, {}},        // question frame: full width, row 17 only
        {10, 20, 20, 24, {}, {21, 22}},     // ends in row 24: no row below
        {60, 5, 78, 6, {62, 78}, {79, 79}}, // right column 78: one column beside
    };
    for (const auto& c : cases) {
        for (int row = 0; row < 25; ++row) put_text(0, row, std::string(80, '.'), 0x7F);
        show_window(&question_image, c.left, c.top, c.right, c.bottom);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                const bool inside =
                    column >= c.left && column <= c.right && row >= c.top && row <= c.bottom;
                // Cells of the window carry the image's own attributes and say nothing about the
                // shadow.
                if (inside) continue;
                bool shaded = false;
                if (!c.shaded_row_columns.empty() && row == c.bottom + 1)
                    shaded = column >= c.shaded_row_columns[0] && column <= c.shaded_row_columns[1];
                // The side part reaches one row below the window and so includes the corner. In
                // the last case cell (79,7) is shaded by this part, as the row part ends at column
                // 78.
                if (!c.shaded_columns.empty() && row >= c.top + 1 && row <= c.bottom + 1)
                    shaded =
                        shaded || (column >= c.shaded_columns[0] && column <= c.shaded_columns[1]);
                EXPECT_EQ(cell_attribute(column, row), shaded ? 0x07 : 0x7F)
                    << c.left << "," << c.top << " cell " << column << "," << row;
            }
    }
}

// A destination reaching past the screen shows the part that is on it.
TEST_F(Windows, CellsOffTheScreenAreDropped) {
    // The image part is 27 columns by 13 rows, of which columns 70 to 79 and rows 20 to 24 fit.
    show_window_at(&pick_image, 26, 6, 52, 18, 70, 20);
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(same_cells(pick_image, 26, 6 + row, 70, 20 + row, 10));
    // A cell past the right edge must not wrap round to the start of the next row.
    for (int row = 0; row < 20; ++row) EXPECT_EQ(cell_chars(0, row, 80), std::string(80, '.'));
    show_window_at(&pick_image, 26, 6, 52, 18, -5, -3);
    // With the origin at (-5,-3) the first visible image cell is (26 + 5, 6 + 3), and 27 - 5 = 22
    // columns remain.
    EXPECT_TRUE(same_cells(pick_image, 31, 9, 0, 0, 22));
}

// The dim half blocks DCh and DFh become blanks, while the bright DCh, the full block DBh and
// letters keep their character. The attributes change as in the mapping for monochrome displays.
TEST(ConvertImageToMono, AdaptsBlocksAndAttributesOnMonochromeOnly) {
    const struct {
        std::uint8_t character, attribute, mono_character, mono_attribute;
    } cases[] = {{0xDC, 0x16, 0x20, 0x07},
                 {0xDF, 0x70, 0x20, 0x70},
                 {0xDC, 0x1E, 0xDC, 0x0F},
                 {0x41, 0xBE, 0x41, 0x8F},
                 {0xDB, 0x16, 0xDB, 0x07}};
    ScreenImage image{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        image.cells[i * 2] = cases[i].character;
        image.cells[i * 2 + 1] = cases[i].attribute;
    }
    color_display = 1;
    const ScreenImage before = image;
    EXPECT_EQ(convert_image_to_mono(&image), &image);
    // Compares the whole image, so on a colour display no cell outside the five cases may change
    // either.
    EXPECT_EQ(std::memcmp(&image, &before, sizeof image), 0);
    color_display = 0;
    convert_image_to_mono(&image);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(image.cells[i * 2], cases[i].mono_character) << i;
        EXPECT_EQ(image.cells[i * 2 + 1], cases[i].mono_attribute) << i;
    }
    // The flag is global and this test has no fixture to put it back for the tests that follow.
    color_display = 1;
}

TEST_F(Windows, RestoreGivesBackTheSavedScreen) {
    ScreenImage saved;
    save_screen(&saved);
    const ScreenImage before = saved;
    show_window(&question_image, 0, 0, 79, 16);
    // Shows that the window really altered the screen; otherwise the comparison after the restore
    // would prove nothing. 4000 is 80 * 25 cells of two bytes.
    EXPECT_NE(std::memcmp(platform::video_cells(), before.cells, 4000), 0);
    restore_screen(&saved);
    EXPECT_EQ(std::memcmp(platform::video_cells(), before.cells, 4000), 0);
}

} // namespace
