// The terminal back end: draws the cell array with ncursesw and reads keys as
// PC key codes. Used by the screen, keyboard and exit functions of the platform
// layer only.
#pragma once

#include <cstdint>

namespace platform::terminal {

// Takes over the terminal when standard input and output are terminals, TERM is
// set and not "dumb", ncurses accepts it and it holds 80x25 cells; false (with a
// message on standard error for a small terminal) when the in-memory screen stays.
bool start();

bool active();

// A terminal without colours, or NO_COLOR set: the monochrome display.
bool monochrome();

// Draws the cell array and the cursor now.
void draw();

// Draws when the last frame is old enough (a few dozen frames a second at most).
void draw_if_due();

void beep();

void sleep_ms(int milliseconds);

// The next key as a PC key code; -1 when the terminal has gone away.
int read_key();

// Gives the terminal back as it was before start (also from a signal handler).
void end();

// How the terminal shows a PC attribute.
enum class Palette : std::uint8_t { mono, eight, sixteen };

struct Look {
    int pair;  // colour pair (0 for the monochrome palette)
    bool bold; // intensity where no bright colour is available
    bool blink;
    bool reverse;   // monochrome: a light background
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

constexpr Look look_of(std::uint8_t attribute, Palette palette) {
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    const bool blink = (attribute & 0x80) != 0;
    if (palette == Palette::mono) {
        const bool reverse = background != 0;
        return Look{0,       (attribute & 0x08) != 0,           blink,
                    reverse, !reverse && (foreground & 7) == 1, (attribute & 0x77) == 0};
    }
    return Look{colour_pair(foreground, background, palette),
                palette == Palette::eight && (attribute & 0x08) != 0,
                blink,
                false,
                false,
                false};
}

// The PC key code of a curses function key, or -1 for a key the program ignores.
int pc_key_of_curses_key(int key);

// The PC key code of a typed character, or -1 when code page 437 lacks it.
int pc_key_of_character(char32_t c);

} // namespace platform::terminal
