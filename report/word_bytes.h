// Eight bytes of text as one word, and tests on all eight at once: the line
// reader, the answer tables and the progress text look at lines this way.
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

// Flags, in the bytes' high bits, the bytes below limit (at most 128); a byte
// just above a flagged one may be flagged too.
inline std::uint64_t bytes_below(std::uint64_t word, std::uint8_t limit) {
    return (word - limit * byte_ones) & ~word & 0x80 * byte_ones;
}

// The eight bytes with ASCII capitals turned into small letters.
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
