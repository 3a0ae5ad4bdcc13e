#include "platform/terminal.h"

#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>

// Last: its macros would rename words in the headers above.
#include <curses.h>

namespace {

using platform::cp437_glyphs;
using namespace platform::terminal;

TEST(Cp437, HighHalfAgreesWithTheSystemConverter) {
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "glibc's IBM437 converter is missing";
    for (int code = 0x80; code < 0x100; ++code) {
        char in[1] = {static_cast<char>(code)};
        unsigned char out[4] = {};
        char* in_pointer = in;
        char* out_pointer = reinterpret_cast<char*>(out);
        std::size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left),
                  static_cast<std::size_t>(-1));
        const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
        EXPECT_EQ(cp437_glyphs[code], expected) << std::hex << code;
    }
    iconv_close(converter);
}

TEST(Cp437, ControlBytesDrawAsTheScreenGlyphs) {
    const struct {
        int code;
        char32_t glyph;
    } cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x09, U'\u25CB'},
                 {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'}, {0x19, U'\u2193'},
                 {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x7E, U'~'},
                 {0x7F, U'\u2302'}};
    for (const auto& c : cases) EXPECT_EQ(cp437_glyphs[c.code], c.glyph) << std::hex << c.code;
}

TEST(Cp437, EveryByteButZeroHasAGlyphOfItsOwn) {
    std::set<char32_t> glyphs;
    for (int code = 1; code < 0x100; ++code) {
        EXPECT_TRUE(glyphs.insert(cp437_glyphs[code]).second) << std::hex << code;
        EXPECT_EQ(platform::cp437_byte_of_glyph(cp437_glyphs[code]), code) << std::hex << code;
    }
}

TEST(TerminalKeys, TypedCharactersGiveCodePage437Codes) {
    const struct {
        char32_t typed;
        int key;
    } cases[] = {{U'a', 'a'},  {U'~', '~'}, {U'\r', 13},    {U'\x1b', 27}, {U'\t', 9},
                 {U'\b', 8},   {0x7F, 8},   {U'é', 0x82},   {U'ü', 0x81},  {U'£', 0x9C},
                 {U'½', 0xAB}, {U'€', -1},  {U'\u263A', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(pc_key_of_character(c.typed), c.key) << static_cast<unsigned>(c.typed);
}

TEST(TerminalKeys, FunctionKeysGivePcScanCodes) {
    const struct {
        int curses_key, key;
    } cases[] = {{KEY_ENTER, 13},     {KEY_BACKSPACE, 8}, {KEY_BTAB, 0x0F00},  {KEY_F(1), 0x3B00},
                 {KEY_HOME, 0x4700},  {KEY_UP, 0x4800},   {KEY_PPAGE, 0x4900}, {KEY_LEFT, 0x4B00},
                 {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},  {KEY_DOWN, 0x5000},  {KEY_NPAGE, 0x5100},
                 {KEY_IC, 0x5200},    {KEY_DC, 0x5300},   {KEY_F(2), 0x3C00},  {KEY_F(3), -1},
                 {KEY_MOUSE, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(pc_key_of_curses_key(c.curses_key), c.key) << c.curses_key;
}

TEST(Colours, PcColoursMapToCursesColours) {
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
    EXPECT_EQ(look_of(0x1E, Palette::sixteen).pair, colour_pair(14, 1, Palette::sixteen));
    EXPECT_EQ(look_of(0x1E, Palette::eight).pair, colour_pair(6, 1, Palette::eight));
}

} // namespace
