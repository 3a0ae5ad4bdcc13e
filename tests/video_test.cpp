/*
 * Exercises the console layer's attributes, windows, cursor, cursor shapes and ANSI mode. The
 * tests call the console functions, then read the result back from the global console state or
 * from the platform's emulated screen and cursor registers. Several of them depend on a saved
 * earlier state coming back, so the order of the calls within a test is what is being tested.
 */
#include "console/video.h"

#include "platform/screen.h"
#include "support/console_reset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MapAttribute, ColourDisplayKeepsEveryAttribute) {
    for (int attribute = 0; attribute < 256; ++attribute)
        EXPECT_EQ(map_attribute(attribute), attribute);
}

// Intensity (bit 3) and blink (bit 7) survive on white on black: 4Eh gives 0Fh and B0h gives 87h.
// Background 7 gives plain reverse and loses its blink, so F0h becomes 70h. Black on black becomes
// visible as 07h.
TEST(MapAttribute, MonochromeGivesReverseOrBlinkIntensityWhiteOnBlack) {
    color_display = 0;
    const struct {
        std::uint16_t in, out;
    } cases[] = {{0x4E, 0x0F}, {0x70, 0x70}, {0x3F, 0x0F}, {0x07, 0x07}, {0x1F, 0x0F},
                 {0xBE, 0x8F}, {0xB0, 0x87}, {0xF0, 0x70}, {0x00, 0x07}};
    for (const auto& c : cases) EXPECT_EQ(map_attribute(c.in), c.out) << std::hex << c.in;
    for (int attribute = 0; attribute < 256; ++attribute) {
        const std::uint16_t mapped = map_attribute(attribute);
        // The mask 77h leaves out blink and intensity, so the allowed results are 70h, 07h, 0Fh,
        // 87h and 8Fh. Mapping one of them again must change nothing, since an attribute may pass
        // through the mapping twice.
        EXPECT_TRUE(mapped == 0x70 || (mapped & 0x77) == 0x07) << std::hex << attribute;
        EXPECT_EQ(map_attribute(mapped), mapped);
    }
    set_attribute(0x4E);
    EXPECT_EQ(console.attribute, 0x0F);
}

TEST(Window, RestoreGoesBackOneLevelOnly) {
    set_window(1, 2, 30, 10, 1);
    set_window(5, 6, 7, 8, 0);
    restore_window();
    // One earlier window is remembered. The first restore has already brought it back, so this one
    // must leave it in place.
    restore_window();
    EXPECT_EQ(console.window.left, 1);
    EXPECT_EQ(console.window.top, 2);
    EXPECT_EQ(console.window.right, 30);
    EXPECT_EQ(console.window.bottom, 10);
    EXPECT_EQ(console.window.scroll, 1);
}

TEST(Cursor, PositionIsAbsoluteAndUntouchedByWindows) {
    move_cursor(26, 0);
    set_window(2, 2, 78, 15, 1);
    EXPECT_EQ(get_cursor_column(), 26);
    EXPECT_EQ(get_cursor_row(), 0);
}

TEST(CursorShape, RestoresWalkBackThroughTheHistory) {
    set_cursor_shape(CursorShape::hidden);
    set_cursor_shape(CursorShape::half_block);
    EXPECT_EQ(platform::cursor_start_line(), 0x04);
    restore_cursor_shape();
    // Bit 5 of the start line switches the hardware cursor off, hence 20h for hidden.
    EXPECT_EQ(platform::cursor_start_line(), 0x20);
    restore_cursor_shape();
    EXPECT_EQ(get_cursor_shape(), CursorShape::underline);
    EXPECT_EQ(platform::cursor_start_line(), 0x06);
    EXPECT_EQ(platform::cursor_end_line(), 0x07);
}

TEST(CursorShape, HistoryHoldsTenKinds) {
    std::vector<CursorShape> kinds;
    for (int i = 0; i < 12; ++i) {
        // Neighbouring kinds differ, so each restore has a visible effect. The k-th shape set,
        // counted from 1, is kinds[k - 1].
        kinds.push_back(static_cast<CursorShape>(i % 3));
        set_cursor_shape(kinds.back());
    }
    // Nine restores show k11 down to k3; the last entry then stays.
    for (int k = 11; k >= 3; --k) {
        restore_cursor_shape();
        EXPECT_EQ(get_cursor_shape(), kinds[k - 1]) << "k" << k;
    }
    // Two further restores would reach k1 if the history were deeper. With ten entries, k3 to k12,
    // they stay at k3.
    restore_cursor_shape();
    restore_cursor_shape();
    EXPECT_EQ(get_cursor_shape(), kinds[2]);
}

TEST(CursorShape, ScanLinesFollowTheVideoModeOfTheMoment) {
    const struct {
        int mode;
        CursorShape kind;
        int start, end;
    } cases[] = {{3, CursorShape::underline, 0x06, 0x07},
                 {7, CursorShape::underline, 0x0B, 0x0C},
                 {3, CursorShape::half_block, 0x04, 0x07},
                 {7, CursorShape::half_block, 0x06, 0x0C},
                 {7, CursorShape::hidden, 0x20, 0x00}};
    for (const auto& c : cases) {
        platform::set_video_mode(c.mode);
        // The shape is set after the mode because the mode picks the scan lines: a half block is 4
        // to 7 in mode 3 but 6 to 0Ch in mode 7.
        set_cursor_shape(c.kind);
        EXPECT_EQ(platform::cursor_start_line(), c.start);
        EXPECT_EQ(platform::cursor_end_line(), c.end);
    }
}

TEST(VideoMemory, KeepsItsFirstAnswerAfterAModeChange) {
    std::uint8_t* first = get_video_memory();
    platform::set_video_mode(7);
    EXPECT_EQ(get_video_memory(), first);
    EXPECT_EQ(first, platform::video_cells());
}

TEST(AnsiMode, SwitchingKeepsColoursAndPullsTheRegionInside) {
    reset_console_state();
    set_attribute(0x1E);
    set_ansi_mode(0); // keeps 1Eh
    // This colour belongs to mode 0 and must not overwrite the saved 1Eh, which returns with mode
    // 1.
    set_attribute(0x07);
    set_window(2, 2, 78, 15, 1);
    set_ansi_mode(1);
    EXPECT_EQ(console.attribute, 0x1E);
    EXPECT_EQ(console.region_top, 2);
    EXPECT_EQ(console.region_bottom, 15);
    set_ansi_mode(0);
    restore_window();
    // Switching ANSI mode off and restoring the window does not widen the region again.
    EXPECT_EQ(console.region_top, 2);
    EXPECT_EQ(console.region_bottom, 15);
}

} // namespace
