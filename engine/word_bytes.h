// Eight bytes of text as one word, and tests on all eight at once: the line
// reader, the response-line scanner, the answer tables and the progress text look
// at lines this way. Flags come in the bytes' high bits; each helper's test
// (tests/word_bytes_test.cpp) compares it with a byte-by-byte reference for every
// byte value in every position.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;

inline std::uint64_t load_word(const char* text) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// Flags, in the bytes' high bits, the bytes below limit (at most 127: with 128 a
// borrow can hide a low byte); a byte just above a flagged one may be flagged too.
inline std::uint64_t bytes_below(std::uint64_t word, std::uint8_t limit) {
    return (word - limit * byte_ones) & ~word & 0x80 * byte_ones;
}

// One bit per byte, bit i for byte i in memory order, from a word with flags in
// the bytes' high bits.
inline std::uint32_t byte_bits(std::uint64_t flags) {
    return static_cast<std::uint32_t>(((flags >> 7) * 0x0102040810204080ULL) >> 56);
}

// Flags the bytes of the word that are 33 or more (so no space), exactly.
inline std::uint64_t above_blank(std::uint64_t word) {
    return (((word & 0x7f * byte_ones) + (0x80 - 33) * byte_ones) | word) & 0x80 * byte_ones;
}

// Flags the bytes of the word that are blanks, exactly.
inline std::uint64_t blanks(std::uint64_t word) {
    std::uint64_t others = word ^ ' ' * byte_ones;
    return ~(((others & 0x7f * byte_ones) + 0x7f * byte_ones) | others) & 0x80 * byte_ones;
}

// The eight bytes with ASCII capitals turned into small letters: ascii_lower
// (platform/letter_case.h) on each byte.
inline std::uint64_t fold_word(std::uint64_t word) {
    std::uint64_t low7 = word & (0x7f * byte_ones);
    std::uint64_t from_a = low7 + (0x80 - 'A') * byte_ones;
    std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * byte_ones;
    std::uint64_t upper = from_a & ~past_z & ~word & (0x80 * byte_ones);
    return word | (upper >> 2);
}

static_assert(std::endian::native == std::endian::little, "words hold bytes in memory order");

// The first min(length, 8) bytes of the data as the low bytes of a word, the rest
// zero.
inline std::uint64_t load_partial_word(const char* data, std::size_t length) {
    std::uint64_t word = 0;
    std::memcpy(&word, data, length < 8 ? length : 8);
    return word;
}

// The last length % 8 bytes of the text as the low bytes of a word, the rest zero.
inline std::uint64_t tail_word(const char* text, std::size_t length) {
    std::size_t rest = length % 8;
    if (rest == 0) return 0;
    if (length >= 8) return load_word(text + length - 8) >> (64 - 8 * rest);
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < rest; ++i)
        word |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return word;
}
