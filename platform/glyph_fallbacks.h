// How code page 437 shows where the locale's character set is not UTF-8 (LANG
// unset, C, POSIX, ISO-8859-1): frames, blocks and arrows come from the
// terminal's line-drawing set, other glyphs the locale can encode stay, and
// the rest get a legible ASCII stand-in. One character per cell either way, so
// the layout never shifts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The ASCII stand-in of every byte: itself for printable ASCII, "+ - | = #" for
// frames and blocks, the bare letter for accented ones.
inline constexpr std::string_view cp437_ascii_stand_ins =
    " @@****.ooomfdd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>###|++++++|+++++++++-++++++++=++"
    "+++++++++++#####aBGpSsutFOOd8fen=+><()/~o..vn2# ";
static_assert(cp437_ascii_stand_ins.size() == 256);

// The terminal's line-drawing letter (terminfo's acsc) of every byte, or 0:
// the frames and blocks from B0 to DF, arrows, bullets and a few signs.
inline constexpr std::string_view line_drawing_boxes = // B0 to DF
    "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
static_assert(line_drawing_boxes.size() == 0xE0 - 0xB0);

inline constexpr std::array<char, 256> line_drawing_letters = [] {
    std::array<char, 256> letters{};
    std::size_t byte = 0xB0;
    for (char letter : line_drawing_boxes) letters[byte++] = letter;
    struct Sign {
        std::uint8_t byte;
        char letter;
    };
    constexpr Sign signs[] = {
        {0x18, '-'}, {0x1E, '-'},              // up arrow
        {0x19, '.'}, {0x1F, '.'},              // down arrow
        {0x10, '+'}, {0x1A, '+'},              // right arrow
        {0x11, ','}, {0x1B, ','},              // left arrow
        {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'}, // bullet
        {0xF8, 'f'},                           // degree
        {0xF1, 'g'},                           // plus or minus
        {0xF3, 'y'},                           // less or equal
        {0xF2, 'z'},                           // greater or equal
        {0xE3, '{'},                           // pi
        {0x9C, '}'},                           // pound
    };
    for (const Sign& sign : signs) letters[sign.byte] = sign.letter;
    return letters;
}();

constexpr char line_drawing_letter(std::uint8_t byte) {
    return line_drawing_letters[byte];
}

// True when the locale's character set is UTF-8 (the locale must be set).
bool locale_is_utf8();

// True when the locale can encode this character as one byte.
bool locale_encodes(char32_t c);

// A row of cells (character then attribute bytes) as text in the locale's
// character set: UTF-8 glyphs, or the glyph or its stand-in.
std::string cells_as_locale_text(const std::uint8_t* cells, int count);

} // namespace platform
