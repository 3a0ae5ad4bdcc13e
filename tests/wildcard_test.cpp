#include "report/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match(c.answer, c.pattern), c.match)
            << "answer '" << c.answer << "' pattern '" << c.pattern << "'";
}

TEST(CharsMatch, FoldsOnlyAsciiLettersAndTakesAnyCharacterForAt) {
    EXPECT_TRUE(chars_match('a', 'A'));
    EXPECT_TRUE(chars_match('Z', 'z'));
    EXPECT_TRUE(chars_match('\x80', '@'));
    EXPECT_FALSE(chars_match('@', 'a'));
    EXPECT_FALSE(chars_match('[', '{')); // 5Bh and 7Bh differ by 20h but are no letters
    EXPECT_FALSE(chars_match('\xc4', '\xe4'));
}

TEST(CaretToSpace, TurnsEveryCaretIntoABlank) {
    char word[] = "George^Washington^^";
    caret_to_space(word);
    EXPECT_STREQ(word, "George Washington  ");
}

} // namespace
