/*
 * Checks the string helpers with tables of edge cases: case folding and prefixes, blanks, escape
 * sequences stripped in place, and copies into fields of fixed size.
 */
#include "support/string_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(StringHelpers, ComparisonsFoldAsciiLettersOnly) {
    // '[' and '{' differ by 0x20 just as 'A' and 'a' do, so folding by that bit alone would make
    // them equal.
    const struct {
        const char *a, *b;
        bool equal, a_starts_b;
    } cases[] = {
        {"-r", "-R", true, true},        {"ab", "abc", false, true},
        {"abc", "ab", false, false},     {"", "", true, true},
        {"", "x", false, true},          {"sec", "Second", false, true},
        {"second", "Sec", false, false}, {"\xe4", "\xc4", false, false},
        {"a[", "A{", false, false},      {"FAVFOOD", "favfood", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equals_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(starts_with_ignoring_case(c.a, c.b), c.a_starts_b) << c.a << " / " << c.b;
    }
}

TEST(StringHelpers, SkipBlanksStepsOverSpacesOnly) {
    const char* blanks = "   ";
    EXPECT_EQ(skip_blanks(blanks), blanks + 3);
    const char* tab = " \tx";
    EXPECT_EQ(skip_blanks(tab), tab + 1);
}

TEST(StringHelpers, StripAnsiSequencesRemovesCompleteSequencesOnly) {
    // The literals split after "\x1b" keep the digit 5 out of the hexadecimal escape.
    const struct {
        std::string text, stripped;
    } cases[] = {
        {"\x1b[1;33mLunch", "Lunch"},
        {"\x1b[1;33m\x1b[0mA\x1b[1;36mB", "AB"},
        {"Text\x1b[12", "Text\x1b[12"},
        {"\x1b[[2J", "\x1b[[2J"},
        {"\x1b"
         "5m and \x1b[K",
         "\x1b"
         "5m and "},
        {"\x1b\x1b[2Jx", "\x1bx"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // Stripping shortens the text in place but not the std::string's size, so the result is
        // read through c_str() up to its NUL.
        strip_ansi_sequences(text.data());
        EXPECT_EQ(std::string(text.c_str()), c.stripped);
    }
}

TEST(StringHelpers, CopyBoundedAlwaysTerminatesAndZeroFills) {
    const struct {
        const char* source;
        std::int16_t size;
        std::string written;
    } cases[] = {
        {"QUESTIONNAIRE", 9, "QUESTION\0"s},
        {"PET", 9, "PET\0\0\0\0\0\0"s},
        {"PET", 1, "\0"s},
        {"PET", 0, ""s},
        {"PET", -5, ""s},
    };
    for (const auto& c : cases) {
        // The '#' filling shows which bytes were written: size 9 leaves the last three alone, and
        // sizes 0 and -5 leave all twelve.
        std::string field(12, '#');
        copy_bounded(field.data(), c.source, c.size);
        EXPECT_EQ(field, c.written + std::string(12 - c.written.size(), '#')) << c.size;
    }
}

} // namespace
