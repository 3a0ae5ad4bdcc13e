// Eight bytes of text as one word, and tests on all eight at once: the line
// reader, the answer tables and the progress text look at lines this way.
#pragma once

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
