// The fields of a response line, found exactly as sscanf(line,
// "%8c%d%29s%1s%1s") finds them: the questionnaire's name in the first eight
// characters, the question number, the user-ID (at most 29 characters), then the
// sex code and the payment code (a line with four fields has only the payment
// code). The answer, from column 45, is not the scanner's business.
//
// Why so: every line of the responses file is scanned on the main thread, so the
// scan must cost little more than looking at the line once; the C library's
// scanf copies and converts through its locale. The lines that the board itself
// writes have the same columns (the number in columns 8 and 9, the user-ID
// padded with blanks to column 40, the codes in columns 41 and 43): those are
// recognised with a few operations on eight bytes at a time, and any other line
// takes the exact field scan, which also skips blanks and finds words eight
// bytes at a time.
//
// Invariants: for every line without a NUL the count and the fields are those
// that sscanf gives (a test compares them on random lines); the column check
// accepts only lines that the field scan would read the same way; "%d" saturates
// as strtol does on a 64-bit long and keeps the low 32 bits.
#include "engine/response_line_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/word_bytes.h"

namespace {

bool is_c_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* skip_spaces(const char* s, const char* end) {
    // User-IDs are padded with blanks: eight at a time first.
    while (end - s >= 8) {
        std::uint64_t others = load_word(s) ^ ' ' * byte_ones;
        if (others != 0) {
            // The blanks before the first other byte (the lowest one in memory order).
            if constexpr (std::endian::native == std::endian::little)
                s += std::countr_zero(others) / 8;
            break;
        }
        s += 8;
    }
    while (s < end && is_c_space(*s)) ++s;
    return s;
}

// "%Ns" without the copy: where the word stands and its length; false when the
// text ends before a word.
bool find_word(const char*& s, const char* end, std::size_t width, const char*& word,
               std::size_t& length) {
    s = skip_spaces(s, end);
    if (s == end) return false;
    word = s;
    const char* limit = static_cast<std::size_t>(end - s) > width ? s + width : end;
    // Eight at a time while no byte is below 33 and so none can be a space.
    while (limit - s >= 8) {
        std::uint64_t bytes = load_word(s);
        std::uint64_t low = bytes_below(bytes, 33);
        if (low != 0) {
            // The lowest flag in memory order is the first byte below 33.
            if constexpr (std::endian::native == std::endian::little)
                s += std::countr_zero(low) / 8;
            break;
        }
        s += 8;
    }
    while (s < limit && !is_c_space(*s)) ++s;
    length = static_cast<std::size_t>(s - word);
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "%d": the digits go through strtol (a 64-bit long, saturating on overflow) and the
// result is stored in an int, keeping its low 32 bits.
bool scan_number(const char*& s, const char* end, int& number) {
    s = skip_spaces(s, end);
    if (s == end) return false;
    bool negative = *s == '-';
    const char* digits = *s == '-' || *s == '+' ? s + 1 : s;
    if (digits == end || !is_digit(*digits)) return false;
    std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    bool saturated = false;
    for (s = digits; s < end && is_digit(*s); ++s) {
        if (value > limit / 10) saturated = true;
        if (saturated) continue;
        value = value * 10 + (*s - '0');
        if (value > limit) saturated = true;
    }
    if (saturated) value = limit;
    auto as_long = static_cast<std::int64_t>(negative ? 0 - value : value);
    number = static_cast<int>(as_long);
    return true;
}

// Checks columns 11 to 43 of a line with at least 44 characters: a user-ID of 1
// to 29 characters from column 11, blanks up to column 40, the fourth field in
// column 41 (or, after blanks, in 43). Finds the fields there when they are so.
bool check_common_columns(const char* line, FieldsInLine& fields, const char*& rest) {
    // Bit i for column 11 + i, columns 11 to 42.
    std::uint32_t word_bytes = 0, blank_bytes = 0;
    for (int k = 0; k < 4; ++k) {
        std::uint64_t word = load_word(line + 11 + 8 * k);
        word_bytes |= byte_bits(above_blank(word)) << 8 * k;
        blank_bytes |= byte_bits(blanks(word)) << 8 * k;
    }
    constexpr std::uint32_t id_columns = (1u << 30) - 1;
    std::uint32_t id_blanks = blank_bytes & id_columns;
    if (id_blanks == 0) return false;
    int id_length = std::countr_zero(id_blanks);
    if ((word_bytes & id_columns) != (1u << id_length) - 1 ||
        ((word_bytes | blank_bytes) & id_columns) != id_columns || id_length == 0)
        return false;
    if ((word_bytes >> 30 & 1) != 0) {
        fields.fourth = line[41];
        rest = line + 42;
    } else if ((blank_bytes >> 30) == 3 && static_cast<unsigned char>(line[43]) > ' ') {
        fields.fourth = line[43];
        rest = line + 44;
    } else {
        return false;
    }
    fields.user_id = line + 11;
    fields.user_id_length = static_cast<std::size_t>(id_length);
    return true;
}

// The common layout, checked with a few word-wide operations: common_number and
// columns 11 to 43 as check_common_columns wants them. Scans as scan_four_fields
// and returns true when the line is laid out so; false leaves the line to the
// exact scanner.
bool scan_common_layout(const char* line, const char* end, FieldsInLine& fields,
                        const char*& rest) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (end - line < 44 || !common_number(line) || !check_common_columns(line, fields, rest))
        return false;
    fields.number = (line[8] - '0') * 10 + (line[9] - '0');
    return true;
}

// Scans [line, end), which holds no NUL, as "%8c%d%29s%1s%1s"; see
// scan_response_line.
int scan_fields(const char* line, const char* end, FieldsInLine& fields) {
    const char* rest;
    int count = scan_four_fields(line, end, fields, rest);
    return count == 4 ? scan_fifth(rest, end, fields) : count;
}

} // namespace

bool common_number(const char* line) {
    return is_digit(line[8]) && is_digit(line[9]) && line[10] == ' ';
}

int scan_four_fields(const char* line, const char* end, FieldsInLine& fields, const char*& rest) {
    fields.common_layout = scan_common_layout(line, end, fields, rest);
    if (fields.common_layout) return 4;
    if (line == end) return -1;
    const char* s = end - line > 8 ? line + 8 : end;
    if (skip_spaces(s, end) == end || !scan_number(s, end, fields.number)) return 1;
    if (!find_word(s, end, 29, fields.user_id, fields.user_id_length)) return 2;
    const char* word;
    std::size_t length;
    if (!find_word(s, end, 1, word, length)) return 3;
    fields.fourth = *word;
    rest = s;
    return 4;
}

int scan_fifth(const char* rest, const char* end, FieldsInLine& fields) {
    // Usually one blank and the code.
    if (end - rest >= 2 && rest[0] == ' ' && static_cast<unsigned char>(rest[1]) > ' ') {
        fields.fifth = rest[1];
        return 5;
    }
    const char* word;
    std::size_t length;
    if (!find_word(rest, end, 1, word, length)) return 4;
    fields.fifth = *word;
    return 5;
}

int scan_response_line(const char* line, ResponseFields& fields) {
    FieldsInLine found;
    std::size_t length = std::strlen(line);
    int count = scan_fields(line, line + length, found);
    if (count >= 1) {
        std::size_t n = length < 8 ? length : 8;
        std::memcpy(fields.name, line, n);
        fields.name[n] = 0;
    }
    if (count >= 2) fields.number = found.number;
    if (count >= 3) {
        std::memcpy(fields.user_id, found.user_id, found.user_id_length);
        fields.user_id[found.user_id_length] = 0;
    }
    if (count >= 4) fields.sex[0] = found.fourth, fields.sex[1] = 0;
    if (count >= 5) fields.payment[0] = found.fifth, fields.payment[1] = 0;
    return count;
}
