#include "platform/glyph_fallbacks.h"

#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

using platform::cells_as_locale_text;
using platform::cp437_ascii_stand_ins;
using platform::line_drawing_letter;

// Each character is followed by an attribute byte, so "A" becomes 0x41 0x07 and the vector is
// twice as long as the text.
std::vector<std::uint8_t> cells_of(const std::string& bytes) {
    std::vector<std::uint8_t> cells;
    for (char c : bytes) {
        cells.push_back(static_cast<std::uint8_t>(c));
        cells.push_back(0x07);
    }
    return cells;
}

std::string text_in(const char* locale, const std::string& bytes) {
    // Copied into a string because a later setlocale call may overwrite the text returned here.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // A missing locale yields a text that matches no expected row, so the test fails with the
    // reason visible.
    if (std::setlocale(LC_CTYPE, locale) == nullptr)
        return "(no locale " + std::string(locale) + ")";
    const std::vector<std::uint8_t> cells = cells_of(bytes);
    std::string text = cells_as_locale_text(cells.data(), static_cast<int>(bytes.size()));
    std::setlocale(LC_CTYPE, saved.c_str());
    return text;
}

// One printable ASCII character for every byte, so that a row keeps its width.
TEST(GlyphFallbacks, EveryByteHasAPrintableStandIn) {
    // The counter is an int, since an eight-bit one could never reach 256.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = cp437_ascii_stand_ins[byte];
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << std::hex << byte;
        if (byte >= 0x20 && byte < 0x7F) {
            EXPECT_EQ(c, byte);
        }
    }
}

// Frames and blocks draw from the line-drawing set, and stand in as frames.
TEST(GlyphFallbacks, FramesAndBlocksAreLineDrawing) {
    // A letter of 0 means that the byte has no line-drawing form, as with 0x41 and 0x82.
    const struct {
        std::uint8_t byte;
        char letter, stand_in;
    } cases[] = {{0xDA, 'l', '+'}, {0xBF, 'k', '+'}, {0xC0, 'm', '+'}, {0xD9, 'j', '+'},
                 {0xC4, 'q', '-'}, {0xB3, 'x', '|'}, {0xCD, 'q', '='}, {0xBA, 'x', '|'},
                 {0xC9, 'l', '+'}, {0xDB, '0', '#'}, {0xDF, '0', '#'}, {0xB1, 'a', '#'},
                 {0x18, '-', '^'}, {0x19, '.', 'v'}, {0x41, 0, 'A'},   {0x82, 0, 'e'}};
    for (const auto& c : cases) {
        EXPECT_EQ(line_drawing_letter(c.byte), c.letter) << std::hex << int{c.byte};
        EXPECT_EQ(cp437_ascii_stand_ins[c.byte], c.stand_in) << std::hex << int{c.byte};
    }
    for (int byte = 0xB0; byte < 0xE0; ++byte)
        EXPECT_NE(line_drawing_letter(static_cast<std::uint8_t>(byte)), 0) << std::hex << byte;
}

// The fatal box printed after exit: UTF-8 glyphs in a UTF-8 locale, stand-ins
// in the C locale.
TEST(GlyphFallbacks, TextAfterExitFollowsTheLocale) {
    // The space after \xBF also ends the escape, which would otherwise take in the hex digits
    // "Caf".
    const std::string row = "\xDB\xDF\xDF\xDB \xDA\xC4\xBF Caf\x82 \x18";
    EXPECT_EQ(text_in("C", row), "#### +-+ Cafe ^");
    EXPECT_EQ(text_in("C.UTF-8", row), "█▀▀█ ┌─┐ Café ↑");
}

} // namespace
