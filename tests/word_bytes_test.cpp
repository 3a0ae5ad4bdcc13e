/*
 * Tests functions that handle eight bytes at once in a 64-bit word against simple references that
 * go byte by byte. Most of the word functions answer with 80h in a byte as its flag, and byte_bits
 * gathers such flags into eight bits. A generator feeds in every pair of neighbouring values,
 * since carries and borrows between bytes are where such arithmetic goes wrong. The loads of fewer
 * than eight bytes are checked last.
 */
#include "engine/word_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/letter_case.h"

namespace {

// The copy works for any alignment. byte_at counts from the low end of the word, so its byte i is
// bytes[i] on a little-endian machine.
std::uint64_t word_of(const std::uint8_t (&bytes)[8]) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

std::uint8_t byte_at(std::uint64_t word, int i) {
    return static_cast<std::uint8_t>(word >> (8 * i));
}

// Every pair of byte values in every pair of neighbouring positions, the other
// bytes holding values that change with the pair: so every byte value meets
// every position, and a carry or borrow from one byte into the next shows.
template <typename Check> void for_every_pair(Check check) {
    // Stops at 6 because the pair also fills at + 1. That makes 7 * 65536 calls of check.
    for (int at = 0; at < 7; ++at)
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                std::uint8_t bytes[8];
                for (int i = 0; i < 8; ++i)
                    bytes[i] = static_cast<std::uint8_t>(a * 7 + b * 13 + i * 29);
                // The pair overwrites two of the filler bytes, so it must be stored after the
                // loop.
                bytes[at] = static_cast<std::uint8_t>(a);
                bytes[at + 1] = static_cast<std::uint8_t>(b);
                check(bytes);
            }
}

TEST(WordBytes, ExactTestsAgreeWithTheByteByByteReference) {
    struct Case {
        // A word function passes if each byte of its result equals what the byte function gives
        // for that byte alone. For the first two that is a flag, for fold_word the folded
        // character itself.
        const char* name;
        std::uint64_t (*word)(std::uint64_t);
        std::uint8_t (*byte)(std::uint8_t);
    } cases[] = {
        {"above_blank", above_blank,
         [](std::uint8_t c) -> std::uint8_t { return c >= 33 ? 0x80 : 0; }},
        {"blanks", blanks, [](std::uint8_t c) -> std::uint8_t { return c == ' ' ? 0x80 : 0; }},
        {"fold_word", fold_word, [](std::uint8_t c) { return ascii_lower(c); }},
    };
    for (const Case& c : cases) {
        long failures = 0;
        for_every_pair([&](const std::uint8_t(&bytes)[8]) {
            std::uint64_t result = c.word(word_of(bytes));
            for (int i = 0; i < 8; ++i)
                if (byte_at(result, i) != c.byte(bytes[i])) {
                    // Reports the first failing word and merely counts the rest, as one mistake
                    // could otherwise print thousands of lines.
                    if (failures++ == 0)
                        ADD_FAILURE() << c.name << " of " << std::hex << word_of(bytes);
                }
        });
        EXPECT_EQ(failures, 0) << c.name;
    }
}

// bytes_below may also flag the byte just above a flagged one (the borrow), and
// nothing else.
TEST(WordBytes, BytesBelowFlagsEveryLowByteAndAtMostTheNextOneBesides) {
    for (std::uint8_t limit : {1, 14, 33, 127}) {
        long failures = 0;
        for_every_pair([&](const std::uint8_t(&bytes)[8]) {
            std::uint64_t flags = bytes_below(word_of(bytes), limit);
            for (int i = 0; i < 8; ++i) {
                bool flagged = byte_at(flags, i) == 0x80;
                bool wrong = byte_at(flags, i) != 0 && !flagged;
                bool low = bytes[i] < limit;
                bool borrow = i > 0 && byte_at(flags, i - 1) == 0x80;
                // A low byte without a flag is an error. A flag on a byte that is not low passes
                // only if the byte beneath is flagged too: with limit 33, a flag on 33 is accepted
                // above a flagged 32 but not above an unflagged 40.
                if (wrong || (flagged != low && !(flagged && borrow))) ++failures;
            }
        });
        EXPECT_EQ(failures, 0) << "limit " << int{limit};
    }
}

TEST(WordBytes, ByteBitsGivesBitIForAFlagInByteI) {
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        std::uint64_t flags = 0;
        for (int i = 0; i < 8; ++i)
            if ((pattern >> i & 1) != 0) flags |= std::uint64_t{0x80} << (8 * i);
        // Pattern 5, for example, sets bytes 0 and 2, giving the flags 800080h, which must come
        // back as 5.
        EXPECT_EQ(byte_bits(flags), pattern);
    }
}

// The partial loads as bytes, every byte value in every position.
TEST(WordBytes, PartialAndTailWordsHoldTheirBytesAndZerosBeyond) {
    for (int value = 0; value < 256; ++value) {
        char text[24];
        // The step of 37 makes neighbouring bytes differ, so a byte taken from the wrong place
        // shows.
        for (int i = 0; i < 24; ++i) text[i] = static_cast<char>(value + 37 * i);
        for (std::size_t length = 0; length <= 24; ++length) {
            std::uint64_t partial = 0, tail = 0;
            for (std::size_t i = 0; i < length && i < 8; ++i)
                partial |= std::uint64_t{static_cast<std::uint8_t>(text[i])} << (8 * i);
            // The tail is what remains after the full words. Length 11 gives the bytes 8 to 10,
            // while length 16 leaves none and the word must be 0.
            std::size_t rest = length % 8;
            for (std::size_t i = 0; i < rest; ++i)
                tail |= std::uint64_t{static_cast<std::uint8_t>(text[length - rest + i])}
                        << (8 * i);
            ASSERT_EQ(load_partial_word(text, length), partial) << value << " " << length;
            ASSERT_EQ(tail_word(text, length), tail) << value << " " << length;
        }
    }
}

} // namespace
