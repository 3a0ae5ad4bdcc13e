/*
 * Checks the table that turns code page 437 bytes into Unicode glyphs. The upper half is compared
 * with iconv, the control bytes with a fixed list, and the way back from glyph to byte with the
 * table itself.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>

namespace {

using platform::cp437_glyphs;

TEST(Cp437, HighHalfAgreesWithTheSystemConverter) {
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << "glibc's IBM437 converter is missing";
    for (int code = 0x80; code < 0x100; ++code) {
        char in[1] = {static_cast<char>(code)};
        unsigned char out[4] = {};
        // iconv moves the pointers and lowers the counts it is given, so each byte starts with
        // fresh ones.
        char* in_pointer = in;
        char* out_pointer = reinterpret_cast<char*>(out);
        std::size_t in_left = 1, out_left = 4;
        ASSERT_NE(iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left),
                  static_cast<std::size_t>(-1));
        // Joins the bytes with the lowest first: 88 25 00 00 gives 0x2588.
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
    // Byte 0 is left out because it draws a blank like 0x20, and one glyph can lead back to only
    // one byte.
    for (int code = 1; code < 0x100; ++code) {
        EXPECT_TRUE(glyphs.insert(cp437_glyphs[code]).second) << std::hex << code;
        EXPECT_EQ(platform::cp437_byte_of_glyph(cp437_glyphs[code]), code) << std::hex << code;
    }
}

} // namespace
