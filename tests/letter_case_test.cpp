#include "platform/letter_case.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// The C library's tolower in the "C" locale is the reference for every byte;
// key codes and characters outside a byte stay themselves.
TEST(LetterCase, OnlyAsciiCapitalsFold) {
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<unsigned char>(c);
        EXPECT_EQ(ascii_lower(byte), std::tolower(c)) << c;
        EXPECT_EQ(ascii_lower(static_cast<char>(byte)), static_cast<char>(std::tolower(c))) << c;
    }
    EXPECT_EQ(ascii_lower(0x141), 0x141);
    EXPECT_EQ(ascii_lower(U'\u00C4'), U'\u00C4');
    EXPECT_EQ(ascii_lower(U'Q'), U'q');
}

} // namespace
