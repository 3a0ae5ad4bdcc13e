#include "engine/text_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pairs of texts and whether each hash must give them the same value: answers
// compare without regard to ASCII letter case only, user-IDs byte for byte. The
// other pairs differ only in bit 5 of a byte, which an unkeyed hash that ignored
// letter case by setting that bit made collide.
TEST(TextHash, FoldsOnlyWhatTheComparisonFolds) {
    struct Case {
        const char* a;
        const char* b;
        bool same_answer;
    } cases[] = {
        {"Pizza", "pIZZA", true},
        {"SYSOP", "sysop", true},
        {"a long answer of many words", "A LONG ANSWER OF MANY WORDS", true},
        {"[x]", "{x}", false},
        {"a\\b", "a|b", false},
        {"^_^", "~_~", false},
        {"@home", "`home", false},
        {"!!", "\x01\x01", false},
        {"12345678[", "12345678{", false},
        {"\xc4pfel", "\xe4pfel", false}, // beyond ASCII: no case
    };
    for (const Case& c : cases) {
        std::string a = c.a, b = c.b;
        EXPECT_EQ(answer_hash(a.data(), a.size()) == answer_hash(b.data(), b.size()), c.same_answer)
            << a << " / " << b;
        EXPECT_NE(exact_hash(a.data(), a.size()), exact_hash(b.data(), b.size()))
            << a << " / " << b;
    }
}

// The length takes part: texts that differ only by trailing NUL bytes (which
// read as zero words) hash apart.
TEST(TextHash, LengthTakesPart) {
    const char text[17] = "abcdefgh";
    for (std::size_t length = 0; length < 16; ++length) {
        EXPECT_NE(exact_hash(text, length), exact_hash(text, length + 1)) << length;
        EXPECT_NE(answer_hash(text, length), answer_hash(text, length + 1)) << length;
    }
}

} // namespace
