// The terminal back end: draws the cell array with ncursesw and reads keys as
// PC key codes. Used by the screen, keyboard and exit functions of the platform
// layer only.
#pragma once

#include <cstdint>

namespace platform::terminal {

// Takes over the terminal when standard input and output are terminals, TERM is
// not "dumb" and a terminal description loads: TERM's own, or else a built-in
// xterm one (said on standard error at the end). A terminal smaller than the
// screen is taken over too: it shows a notice until it grows.
bool start();

bool active();

// Why the terminal could not be taken over although the program runs in one
// (a line for standard error), or nullptr.
const char* unusable_reason();

// A terminal without colours, or NO_COLOR set: the monochrome display.
bool monochrome();

// Draws the cell array and the cursor now.
void draw();

// Draws when the last frame is old enough (a few dozen frames a second at most).
void draw_if_due();

void beep();

void sleep_ms(int milliseconds);

// What read_key returns when no key comes: the terminal has gone away, or ESC
// was pressed while the terminal was too small to show the screen.
constexpr int terminal_gone = -1;
constexpr int gave_up_too_small = -2;

// The next key as a PC key code, or one of the two values above.
int read_key();

// Gives the terminal back as it was before start: the terminal's own screen
// (or a cleared one where it has no alternate screen), cursor and modes; then
// the notes of the run on standard error. Also from a signal handler.
void end();

// Gives the terminal back for a stop (Ctrl-Z), and takes it over again with a
// full redraw when the program continues.
void suspend();
void resume();

// How the terminal shows a PC attribute.
enum class Palette : std::uint8_t { mono, eight, sixteen };

struct Look {
    int pair;  // colour pair (0 for the monochrome palette)
    bool bold; // intensity where no bright colour is available
    bool blink;
    bool reverse;   // monochrome: a white background
    bool underline; // monochrome: foreground 1 on black, as on the mono adapter
    bool concealed; // monochrome: black on black
};

// The curses colour number of a PC colour 0-15 (PC blue is 1, curses red is 1).
constexpr int curses_colour(int pc_colour) {
    constexpr int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[pc_colour & 7] + (pc_colour & 8);
}

// Pairs are numbered so that grey on black, the terminal's default pair 0,
// stands for attribute 07h.
constexpr int colour_pair(int foreground, int background, Palette palette) {
    const int index = palette == Palette::sixteen ? background * 16 + foreground
                                                  : background * 8 + (foreground & 7);
    return index ^ 7;
}

// The monochrome palette shows an attribute as the monochrome display maps it:
// a white background is reverse video, every other one black with the
// intensity kept, so that a bar of 7Eh stands out from items of 1Eh.
constexpr Look look_of(std::uint8_t attribute, Palette palette) {
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    if (palette == Palette::mono) {
        const bool reverse = background == 7;
        return Look{0,       !reverse && (attribute & 0x08) != 0,      blink,
                    reverse, background == 0 && (foreground & 7) == 1, (attribute & 0x77) == 0};
    }
    return Look{colour_pair(foreground, background, palette),
                palette == Palette::eight && (attribute & 0x08) != 0,
                blink,
                false,
                false,
                false};
}

} // namespace platform::terminal
