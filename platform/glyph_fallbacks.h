// How code page 437 shows where the locale's character set is not UTF-8 (LANG
// unset, C, POSIX, ISO-8859-1): frames, blocks and arrows come from the
// terminal's line-drawing set, other glyphs the locale can encode stay, and
// the rest get a legible ASCII stand-in. One character per cell either way, so
// the layout never shifts.
#pragma once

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

// The terminal's line-drawing letter (terminfo's acsc) of a byte, or 0.
constexpr char line_drawing_letter(std::uint8_t byte) {
    constexpr std::string_view boxes = // B0 to DF
        "aaaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
    static_assert(boxes.size() == 0xE0 - 0xB0);
    if (byte >= 0xB0 && byte < 0xE0) return boxes[byte - 0xB0];
    switch (byte) {
    case 0x18:
    case 0x1E:
        return '-'; // up arrow
    case 0x19:
    case 0x1F:
        return '.'; // down arrow
    case 0x10:
    case 0x1A:
        return '+'; // right arrow
    case 0x11:
    case 0x1B:
        return ','; // left arrow
    case 0x07:
    case 0xF9:
    case 0xFA:
        return '~'; // bullet
    case 0xF8:
        return 'f'; // degree
    case 0xF1:
        return 'g'; // plus or minus
    case 0xF3:
        return 'y'; // less or equal
    case 0xF2:
        return 'z'; // greater or equal
    case 0xE3:
        return '{'; // pi
    case 0x9C:
        return '}'; // pound
    default:
        return 0;
    }
}

// True when the locale's character set is UTF-8 (the locale must be set).
bool locale_is_utf8();

// True when the locale can encode this character as one byte.
bool locale_encodes(char32_t c);

// A row of cells (character then attribute bytes) as text in the locale's
// character set: UTF-8 glyphs, or the glyph or its stand-in.
std::string cells_as_locale_text(const std::uint8_t* cells, int count);

} // namespace platform
