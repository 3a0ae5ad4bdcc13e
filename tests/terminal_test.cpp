/*
 * Checks how PC text attributes, with the foreground in the low nibble, the background above it
 * and blink on top, become curses colours, pair numbers and display flags. The palette decides the
 * route: with sixteen colours the pair carries the intensity, with eight bold stands in for it,
 * and in mono the flags alone are checked.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <set>

// Last: its macros would rename words in the headers above.
#include <curses.h>

namespace {

using namespace platform::terminal;

TEST(Colours, PcColoursMapToCursesColours) {
    // The index is the PC colour, where bit 0 is blue and bit 2 red. Curses has these two the
    // other way round, so PC 1 becomes COLOR_BLUE, which is 4. Bright colours add 8 to the curses
    // number.
    const int expected[16] = {
        COLOR_BLACK,     COLOR_BLUE,        COLOR_GREEN,      COLOR_CYAN,
        COLOR_RED,       COLOR_MAGENTA,     COLOR_YELLOW,     COLOR_WHITE,
        COLOR_BLACK + 8, COLOR_BLUE + 8,    COLOR_GREEN + 8,  COLOR_CYAN + 8,
        COLOR_RED + 8,   COLOR_MAGENTA + 8, COLOR_YELLOW + 8, COLOR_WHITE + 8};
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(curses_colour(pc), expected[pc]) << pc;
}

TEST(Colours, EveryCombinationHasAPairOfItsOwnAndGreyOnBlackIsPairZero) {
    for (Palette palette : {Palette::eight, Palette::sixteen}) {
        const int foregrounds = palette == Palette::sixteen ? 16 : 8;
        std::set<int> pairs;
        for (int background = 0; background < 8; ++background)
            for (int foreground = 0; foreground < foregrounds; ++foreground) {
                const int pair = colour_pair(foreground, background, palette);
                EXPECT_GE(pair, 0);
                // The range together with the set's size below proves that the pairs fill 0 to
                // foregrounds * 8 - 1 without gap or duplicate.
                EXPECT_LT(pair, foregrounds * 8);
                pairs.insert(pair);
            }
        EXPECT_EQ(pairs.size(), static_cast<std::size_t>(foregrounds * 8));
        EXPECT_EQ(look_of(0x07, palette).pair, 0);
    }
}

TEST(Colours, IntensityAndBlinkShowByPalette) {
    const struct {
        std::uint8_t attribute;
        Palette palette;
        bool bold, blink, reverse, underline, concealed;
    } cases[] = {
        {0x1E, Palette::sixteen, false, false, false, false, false},
        {0x1E, Palette::eight, true, false, false, false, false},
        {0xDE, Palette::eight, true, true, false, false, false},
        {0x0F, Palette::mono, true, false, false, false, false},
        {0x70, Palette::mono, false, false, true, false, false},
        // The selection bars: 7Eh and 70h reverse; the items of 1Eh and 3Fh not.
        {0x7E, Palette::mono, false, false, true, false, false},
        {0x1E, Palette::mono, true, false, false, false, false},
        {0x3F, Palette::mono, true, false, false, false, false},
        {0x4E, Palette::mono, true, false, false, false, false},
        {0x8F, Palette::mono, true, true, false, false, false},
        {0x01, Palette::mono, false, false, false, true, false},
        {0x00, Palette::mono, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        const Look look = look_of(c.attribute, c.palette);
        EXPECT_EQ(look.bold, c.bold) << std::hex << int{c.attribute};
        EXPECT_EQ(look.blink, c.blink) << std::hex << int{c.attribute};
        EXPECT_EQ(look.reverse, c.reverse) << std::hex << int{c.attribute};
        EXPECT_EQ(look.underline, c.underline) << std::hex << int{c.attribute};
        EXPECT_EQ(look.concealed, c.concealed) << std::hex << int{c.attribute};
    }
    // 1Eh is foreground 14 on background 1. Eight colours have no 14, so the pair uses 14 - 8 = 6
    // and bold supplies the rest.
    EXPECT_EQ(look_of(0x1E, Palette::sixteen).pair, colour_pair(14, 1, Palette::sixteen));
    EXPECT_EQ(look_of(0x1E, Palette::eight).pair, colour_pair(6, 1, Palette::eight));
}

} // namespace
