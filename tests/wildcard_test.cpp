/*
 * Tests two matchers that must give the same answers: a plain one and a compiled one. A table
 * fixes the rules first: '*' takes a run of characters, even an empty one, '@' takes exactly one,
 * and the pattern must cover the whole answer without regard to ASCII case. Random texts then go
 * through both, with the plain matcher as the reference for the compiled one. The last tests cover
 * the comparison of single characters and the replacement of carets.
 */
#include "engine/wildcard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>

namespace {

// Several rows need a '*' to try again with a longer run. For "abcbd" and "a*b@" an empty run lets
// 'b' and '@' take "bc" but leaves "bd" over; the run "bc" then lets them take "bd" and reach the
// end.
TEST(WildcardMatch, PatternsMatchWholeAnswersIgnoringAsciiCase) {
    struct Case {
        const char* answer;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "*", true},
        {"anything", "*", true},
        {"", "", true},
        {"x", "", false},
        {"", "x", false},
        {"y", "y*", true},
        {"Yes", "y*", true},
        {"YES PLEASE", "y*", true},
        {"ok, yes", "y*", false},
        {"ok, yes", "*yes*", true},
        {"yes", "*yes*", true},
        {"a", "@", true},
        {"", "@", false},
        {"ab", "@", false},
        {"no", "@@", true},
        {"NO", "@@", true},
        {"n", "@@", false},
        {"non", "@@", false},
        {"abx", "a*b", false},
        {"aXbYbZc", "a*b*c", true},
        {"ab", "a**b", true},
        {"abcbd", "a*b@", true},
        {"abcbdx", "a*b@", false},
        {"aab", "*ab", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"a*b", "a*b", true},
        {"a@b", "a@b", true},
        {"*", "x", false},
        {"@", "@", true},
        {"x", "*@", true},
        {"", "*@", false},
        {"\xc4rger", "\xc4*", true},
        {"\xe4rger", "\xc4*", false},
        {"Pizza", "PIZZA", true},
        {"pizza!", "pizza", false},
        {"pizz", "pizza", false},
        {"ba", "*a", true},
        {"bab", "*a", false},
        {"xyzxyz", "*xyz", true},
        {"abab", "*ab*ab", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcard_match(c.answer, c.pattern), c.match)
            << "answer '" << c.answer << "' pattern '" << c.pattern << "'";
        EXPECT_EQ(compiled_match(c.answer, c.pattern), c.match)
            << "compiled: answer '" << c.answer << "' pattern '" << c.pattern << "'";
    }
}

// Texts of a few characters, so that matches are frequent, and lengths around 64
// and 128, where the compiled matcher's sets cross from one word to the next.
std::string random_text(std::mt19937& random, const char* alphabet, std::size_t length) {
    std::string text;
    std::size_t size = std::strlen(alphabet);
    for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % size];
    return text;
}

TEST(CompiledMatch, AgreesWithThePlainMatcherOnRandomTexts) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(19);
    const std::size_t lengths[] = {0, 1, 3, 8, 62, 63, 64, 65, 127, 128, 129, 200, 255};
    for (int round = 0; round < 40000; ++round) {
        std::size_t answer_length = lengths[random() % std::size(lengths)];
        // About half of the patterns get the answer's length, which the rewriting below requires.
        // The others have up to 39 characters of their own.
        std::size_t pattern_length = random() % 2 == 0 ? answer_length : random() % 40;
        std::string answer = random_text(random, "aAb*@", answer_length);
        std::string pattern =
            random_text(random, round % 3 == 0 ? "a@*" : "abB@@*", pattern_length);
        // Mostly the answer itself with some characters turned into wildcards.
        if (round % 2 == 0 && pattern_length == answer_length)
            for (char& c : pattern = answer)
                if (random() % 3 == 0) c = random() % 4 == 0 ? '*' : '@';
        // A pattern rewritten from the answer matches by construction, because '@' and '*' can
        // both stand for the one character they replaced. This keeps true results common even at
        // 255 characters, where independent random texts would seldom match.
        ASSERT_EQ(compiled_match(answer.c_str(), pattern.c_str()),
                  wildcard_match(answer.c_str(), pattern.c_str()))
            << "answer '" << answer << "' pattern '" << pattern << "'";
    }
}

// Long runs of one letter with the pattern's letters far apart: the shape that
// made the plain matcher restart at every place.
TEST(CompiledMatch, FarLettersInLongRunsAgreeWithThePlainMatcher) {
    std::mt19937 random(5);
    for (int round = 0; round < 2000; ++round) {
        std::string pattern = "*a";
        while (pattern.size() < 190) pattern += std::string(5 + random() % 16, '@') + "a";
        pattern += "*";
        // With 150 to 249 characters, some answers are too short to match and others leave the
        // leading star room to shift.
        std::string answer(150 + random() % 100, 'a');
        // Up to 59 places become 'b', possibly the same one twice. A 'b' under one of the
        // pattern's letters rules out that alignment.
        for (int k = random() % 60; k > 0; --k) answer[random() % answer.size()] = 'b';
        ASSERT_EQ(compiled_match(answer.c_str(), pattern.c_str()),
                  wildcard_match(answer.c_str(), pattern.c_str()))
            << "answer '" << answer << "' pattern '" << pattern << "'";
    }
}

TEST(CharsMatch, FoldsOnlyAsciiLettersAndTakesAnyCharacterForAt) {
    EXPECT_TRUE(chars_match('a', 'A'));
    EXPECT_TRUE(chars_match('Z', 'z'));
    EXPECT_TRUE(chars_match('\x80', '@'));
    // '@' is a wildcard in the second argument, the pattern's side. In the answer it is an
    // ordinary character.
    EXPECT_FALSE(chars_match('@', 'a'));
    EXPECT_FALSE(chars_match('[', '{')); // 5Bh and 7Bh differ by 20h but are no letters
    EXPECT_FALSE(chars_match('\xc4', '\xe4'));
}

TEST(CaretToSpace, TurnsEveryCaretIntoABlank) {
    // An array rather than a pointer to a literal, because the carets are replaced in place.
    // Trailing ones become blanks too and are not trimmed.
    char word[] = "George^Washington^^";
    caret_to_space(word);
    EXPECT_STREQ(word, "George Washington  ");
}

} // namespace
