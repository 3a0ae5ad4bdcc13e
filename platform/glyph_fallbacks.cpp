/*
 * Turns rows of character and attribute bytes into text for the current locale, handing UTF-8
 * locales to cells_as_utf8 and otherwise choosing one byte per cell.
 */
#include "platform/glyph_fallbacks.h"

#include "platform/cp437.h"

#include <langinfo.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace platform {

bool locale_is_utf8() {
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

bool locale_encodes(char32_t c) {
    char out[MB_LEN_MAX];
    std::mbstate_t state{};
    // Multibyte results and the error value (size_t)-1 both differ from 1, so both give false.
    return std::wcrtomb(out, static_cast<wchar_t>(c), &state) == 1;
}

std::string cells_as_locale_text(const std::uint8_t* cells, int count) {
    if (locale_is_utf8()) return cells_as_utf8(cells, count);
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = cells[i * 2];
        const char32_t glyph = cp437_glyphs[byte];
        char encoded[MB_LEN_MAX];
        std::mbstate_t state{};
        // Line-drawing bytes skip the locale: 0xC4 gives '-' even where its glyph is encodable,
        // while 0x82 becomes 0xE9 in ISO-8859-1.
        if (byte >= 0x20 && byte < 0x7F)
            out += static_cast<char>(byte);
        else if (!line_drawing_letter(byte) &&
                 std::wcrtomb(encoded, static_cast<wchar_t>(glyph), &state) == 1)
            out += encoded[0];
        else
            out += cp437_ascii_stand_ins[byte];
    }
    return out;
}

} // namespace platform
