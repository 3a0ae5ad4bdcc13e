#include "screens/status_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/screen_output.h"
#include "console/text_output.h"
#include "console/video.h"
#include "platform/screen.h"
#include "support/screen_text.h"

namespace {

void show_progress_text(const char* text) {
    show_progress(text, std::strlen(text));
}

TEST(StatusWindows, ProgressTextsOverwriteEachOtherInTheReadingWindow) {
    show_reading_window();
    EXPECT_EQ(screen_text_columns(8, 28, 23), "┌─ Reading Data ──────┐");
    show_progress_text("FAVFOOD 01A");
    show_progress_text("PETS    02");
    show_progress_text("QUIZ 01 X"); // the ends of the longer texts stay
    EXPECT_EQ(screen_text_columns(10, 28, 23), "│ Reading QUIZ 01 X2A │");
    std::string white_on_cyan;
    for (int i = 0; i < 11; ++i) white_on_cyan += "3F";
    EXPECT_EQ(screen_attribute_row(10).substr(38 * 2, 11 * 2), white_on_cyan);
    show_generating_window();
    EXPECT_EQ(screen_text_columns(10, 28, 23), "│    Please wait...   │");
}

// All that printing a progress text may change.
struct ScreenState {
    std::vector<std::uint8_t> cells;
    int cursor_column, cursor_row;
    ConsoleState console_state;

    static ScreenState now() {
        const std::uint8_t* video = get_video_memory();
        return {std::vector<std::uint8_t>(video, video + screen_bytes), get_cursor_column(),
                get_cursor_row(), console};
    }
    void restore() const {
        std::memcpy(get_video_memory(), cells.data(), cells.size());
        move_cursor(static_cast<std::uint16_t>(cursor_column),
                    static_cast<std::uint16_t>(cursor_row));
        console = console_state;
    }
    bool same_as(const ScreenState& other) const {
        return cells == other.cells && cursor_column == other.cursor_column &&
               cursor_row == other.cursor_row &&
               console_state.output.column == other.console_state.output.column &&
               console_state.output.row == other.console_state.output.row &&
               console_state.attribute == other.console_state.attribute &&
               console_state.escape_state == other.console_state.escape_state;
    }
};

// Progress texts written straight into the cells must leave the screen, the
// cursor and the output position as printing them at the progress place does,
// whatever the window, attribute and interpretation after earlier texts.
TEST(StatusWindows, ProgressTextsLeaveTheScreenAsPrintingThemWould) {
    struct Case {
        void (*change)();
        const char* text;
    } cases[] = {
        {[] {}, "FAVFOOD 01A"},
        {[] { set_attribute(0x1E); }, "FAVFOOD 01A"},
        {[] { set_attribute(0x1E); }, "PETS    02"},
        {[] {}, "FAV\x01\x0eOOD01A"}, // word test fires, no control
        {[] {}, "F\rVFOOD 01A"},      // control characters
        {[] {}, "FAVFOOD 0\rA"},
        {[] { set_window(0, 0, 48, 24, 1); }, "FAVFOOD 01A"}, // wraps at the edge
        {[] { set_window(0, 0, 49, 24, 1); }, "FAVFOOD 01A"}, // just fits
        {[] { set_window(0, 0, 45, 24, 1); }, "PETS    02"},  // wraps
        {[] { set_ansi_mode(1); }, "\x1b[1mFAV 01A"},         // an escape sequence
    };
    for (const Case& c : cases) {
        console = ConsoleState{};
        show_reading_window();
        show_progress_text("QUIZ    07X"); // an earlier common text
        c.change();
        const ScreenState before = ScreenState::now();
        move_cursor(38, 10);
        screen_printf("%s", c.text);
        const ScreenState printed = ScreenState::now();
        before.restore();
        show_progress(c.text, std::strlen(c.text));
        EXPECT_TRUE(ScreenState::now().same_as(printed)) << c.text;
    }
    console = ConsoleState{};
}

} // namespace
