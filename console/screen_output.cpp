#include "console/screen_output.h"

#include "console/escape_sequences.h"
#include "console/text_output.h"
#include "console/video.h"
#include "platform/screen.h"

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

// Flags of one % item of a format.
constexpr std::uint8_t width_given = 0x01;
constexpr std::uint8_t left_justify = 0x02;
constexpr std::uint8_t zero_pad = 0x04;
constexpr std::uint8_t precision_given = 0x08;

// One % item of a format: its flags, width and the digits being read.
struct FormatItem {
    std::uint8_t flags = 0;
    std::uint8_t width = 0;   // the width once a '.' has been read
    std::uint8_t counter = 0; // digits being read: the width, then the precision
};

void sound_bell() {
    if (console.bell_divisor != 0) platform::bell();
}

void emit_plain(std::uint8_t c) {
    switch (c) {
    case '\n':
        return new_line();
    case '\a':
        return sound_bell();
    case '\r':
        console.output.column = console.window.left;
        return;
    case '\f':
        return clear_text_area();
    case '\b':
        return backspace();
    default:
        return emit_glyph(c);
    }
}

void emit_char(std::uint8_t c) {
    if (console.escape_state & 0x01) return emit_plain(c);
    if (console.escape_state & sequence_in_progress) {
        if (!continue_escape_sequence(c)) emit_char(c);
        return;
    }
    if (c == 0x1B) return begin_escape_sequence();
    emit_plain(c);
}

// Decimal digits, never with leading zeros.
char* append_decimal(char* out, unsigned value) {
    bool seen = false;
    for (unsigned divisor : {10000u, 1000u, 100u, 10u}) {
        const unsigned digit = value / divisor;
        value %= divisor;
        if (digit != 0) seen = true;
        if (seen) *out++ = static_cast<char>('0' + digit);
    }
    *out++ = static_cast<char>('0' + value);
    *out = '\0';
    return out;
}

void format_hex(char* out, unsigned value) {
    char digits[5];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0x0F];
        value >>= 4;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
}

void emit_repeated(std::uint8_t c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) emit_char(c);
}

void emit_converted(const char* text, const FormatItem& item) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    const std::size_t length = std::strlen(text);
    if (item.counter == 0) {
        for (std::size_t i = 0; i < length; ++i) emit_char(bytes[i]);
        return;
    }
    const bool precision = (item.flags & precision_given) != 0;
    const std::size_t written = precision && length > item.counter ? item.counter : length;
    const std::size_t width = precision ? item.width : item.counter;
    const std::size_t padding = width > written ? width - written : 0;
    if (!(item.flags & left_justify)) emit_repeated(item.flags & zero_pad ? '0' : ' ', padding);
    for (std::size_t i = 0; i < written; ++i) emit_char(bytes[i]);
    if (item.flags & left_justify) emit_repeated(' ', padding);
}

// Reads the flags, width and precision of the item whose '%' is at percent, up
// to its conversion character, which it returns; null when the item breaks off
// (a '-' after other flags, the end of the format) and shows as a plain '%'.
const char* read_flags(const char* percent, FormatItem& item) {
    for (const char* p = percent + 1;; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c == '.') {
            item.flags |= precision_given;
            item.width = item.counter;
            item.counter = 0;
        } else if (c == '-') {
            if (item.flags != 0) return nullptr;
            item.flags |= left_justify;
        } else if (c >= '0' && c <= '9') {
            item.counter = static_cast<std::uint8_t>(item.counter * 10 + (c - '0'));
            item.flags |= item.counter == 0 ? zero_pad : width_given;
        } else if (c == '\0') {
            return nullptr;
        } else {
            return p;
        }
    }
}

// Shows the next argument as the conversion character says; false when the
// character is no conversion (no argument is taken then).
bool convert_argument(std::uint8_t conversion, const FormatItem& item, va_list& arguments) {
    char buffer[8];
    switch (conversion) {
    case 'd': {
        const auto value = static_cast<std::int16_t>(va_arg(arguments, int));
        char* out = buffer;
        if (value < 0) *out++ = '-';
        append_decimal(out, value < 0 ? -static_cast<int>(value) : value);
        break;
    }
    case 'u':
        append_decimal(buffer, static_cast<std::uint16_t>(va_arg(arguments, int)));
        break;
    case 'x':
    case 'X':
        format_hex(buffer, static_cast<std::uint16_t>(va_arg(arguments, int)));
        break;
    case 'c':
        buffer[0] = static_cast<char>(va_arg(arguments, int));
        buffer[1] = '\0';
        break;
    case 's': {
        const char* text = va_arg(arguments, const char*);
        emit_converted(text != nullptr ? text : "", item);
        return true;
    }
    default:
        return false;
    }
    emit_converted(buffer, item);
    return true;
}

// Shows one item whose '%' is at percent; returns where the format goes on. A
// character that is no conversion shows as itself, its flags dropped.
const char* convert(const char* percent, va_list& arguments) {
    FormatItem item;
    const char* conversion = read_flags(percent, item);
    if (conversion == nullptr) {
        emit_char('%');
        return percent + 1;
    }
    const auto c = static_cast<std::uint8_t>(*conversion);
    if (!convert_argument(c, item, arguments)) emit_glyph(c);
    return conversion + 1;
}

} // namespace

int screen_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    screen_vprintf(format, arguments);
    va_end(arguments);
    return 1;
}

int screen_vprintf(const char* format, va_list arguments) {
    va_list remaining;
    va_copy(remaining, arguments);
    console.output.column = static_cast<std::uint8_t>(get_cursor_column());
    console.output.row = static_cast<std::uint8_t>(get_cursor_row());
    const char* p = format;
    while (*p != '\0') {
        if (*p == '%')
            p = convert(p, remaining);
        else
            emit_char(static_cast<std::uint8_t>(*p++));
    }
    va_end(remaining);
    move_cursor(console.output.column, console.output.row);
    platform::screen_changed();
    return 1;
}

void pad_with_blanks(char* text, int field_size) {
    int length = static_cast<int>(std::strlen(text));
    if (length >= field_size - 1) return;
    while (length < field_size - 1) text[length++] = ' ';
    text[length] = '\0';
}
