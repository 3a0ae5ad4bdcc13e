#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::decode_key;
using platform::key_unknown;

constexpr int home = 0x4700, end = 0x4F00, up = 0x4800, down = 0x5000, left = 0x4B00,
              right = 0x4D00, page_up = 0x4900, page_down = 0x5100, insert = 0x5200, del = 0x5300,
              f1 = 0x3B00;

// The bytes a terminal sends, ESC written as '\x1b'.
std::u32string bytes(const char* text) {
    std::u32string out;
    for (const char* p = text; *p != '\0'; ++p) out += static_cast<char32_t>(*p & 0xFF);
    return out;
}

struct Spelling {
    const char* sent;
    int key;
    const char* who;
};

// Every spelling, whole: one key, every byte taken.
TEST(KeyDecoder, EveryFamilysSpellingGivesThePcKey) {
    const Spelling cases[] = {
        {"\x1b[A", up, "xterm normal"},
        {"\x1bOA", up, "xterm application"},
        {"\x1b[B", down, "xterm normal"},
        {"\x1bOB", down, "xterm application"},
        {"\x1b[C", right, "xterm normal"},
        {"\x1bOC", right, "xterm application"},
        {"\x1b[D", left, "xterm normal"},
        {"\x1bOD", left, "xterm application"},
        {"\x1b[H", home, "xterm normal"},
        {"\x1bOH", home, "xterm application"},
        {"\x1b[F", end, "xterm normal"},
        {"\x1bOF", end, "xterm application"},
        {"\x1b[1~", home, "VT220, tmux, screen"},
        {"\x1b[4~", end, "VT220, tmux, screen"},
        {"\x1b[7~", home, "rxvt"},
        {"\x1b[8~", end, "rxvt"},
        {"\x1b[2~", insert, "all"},
        {"\x1b[3~", del, "all"},
        {"\x1b[5~", page_up, "all"},
        {"\x1b[6~", page_down, "all"},
        {"\x1bOP", f1, "xterm, tmux, screen"},
        {"\x1b[11~", f1, "PuTTY, rxvt"},
        {"\x1b[[A", f1, "Linux console"},
        {"\x1b[Z", 0x0F00, "Shift-Tab"},
        {"\x1bOM", 13, "keypad Enter"},
        {"\r", 13, "Enter"},
        {"\x7f", 8, "Backspace as DEL"},
        {"\b", 8, "Backspace as BS"},
        {"\t", 9, "Tab"},
        {"a", 'a', "letter"},
        {"~", '~', "tilde"},
        {"\x1bOk", '+', "application keypad +"},
        {"\x1bOp", '0', "application keypad 0"},
    };
    for (const Spelling& c : cases) {
        const std::u32string input = bytes(c.sent);
        const auto decoded = decode_key(input, false);
        EXPECT_EQ(decoded.key, c.key) << c.who;
        EXPECT_EQ(decoded.used, input.size()) << c.who;
        EXPECT_EQ(decode_key(input, true).key, c.key) << c.who << ": complete without a wait";
    }
}

// Keys the program has no use for: one rejected key, never ESC, every byte taken.
TEST(KeyDecoder, KeysWithoutUseAreOneRejectedKey) {
    const Spelling cases[] = {
        {"\x1b[1;5A", 0x8D00, "Ctrl-Up"},
        {"\x1b[1;5D", 0x7300, "Ctrl-Left"},
        {"\x1b[1;3C", 0x9D00, "Alt-Right"},
        {"\x1b[1;2B", key_unknown, "Shift-Down"},
        {"\x1b[1;5H", 0x7700, "Ctrl-Home"},
        {"\x1b[3;5~", 0x9300, "Ctrl-Del"},
        {"\x1b[5D", 0x7300, "Ctrl-Left, old xterm"},
        {"\x1bOd", 0x7300, "Ctrl-Left, rxvt"},
        {"\x1b[a", key_unknown, "Shift-Up, rxvt"},
        {"\x1b[7^", 0x7700, "Ctrl-Home, rxvt"},
        {"\x1b[2$", key_unknown, "Shift-Ins, rxvt"},
        {"\x1b[1;2P", 0x5400, "Shift-F1"},
        {"\x1bOQ", 0x3C00, "F2"},
        {"\x1b[12~", 0x3C00, "F2, PuTTY"},
        {"\x1b[[B", 0x3C00, "F2, Linux console"},
        {"\x1b[15~", 0x3F00, "F5"},
        {"\x1b[21~", 0x4400, "F10"},
        {"\x1b[24~", 0x8600, "F12"},
        {"\x1b[24;5~", 0x8A00, "Ctrl-F12"},
        {"\x1b[29~", key_unknown, "Menu key"},
        {"\x1b[200~", key_unknown, "paste start"},
        {"\x1b[E", key_unknown, "keypad 5"},
        {"\x1b[97;3u", key_unknown, "CSI u"},
        {"\x1b[?1;2c", key_unknown, "a reply"},
        {"\x1b[[Z", key_unknown, "Linux, unknown"},
        {"\x1bO5A", 0x8D00, "Ctrl-Up, SS3"},
        {"\x1bOz", key_unknown, "unknown SS3"},
        {"\x1bq", 0x1000, "Alt-Q"},
        {"\x1bx", 0x2D00, "Alt-X"},
        {"\x1bM", 0x3200, "Alt-Shift-M"},
        {"\x1b"
         "1",
         0x7800, "Alt-1"},
        {"\x1b"
         "0",
         0x8100, "Alt-0"},
        {"\x1b.", key_unknown, "Alt-."},
        {"\x1b\x7f", key_unknown, "Alt-Backspace"},
        {"\x1b\x1b[A", 0x9800, "Alt-Up, rxvt"},
        {"\x1b\x1bOD", 0x9B00, "Alt-Left, rxvt"},
    };
    for (const Spelling& c : cases) {
        const std::u32string input = bytes(c.sent);
        const auto decoded = decode_key(input, false);
        EXPECT_EQ(decoded.key, c.key) << c.who;
        EXPECT_EQ(decoded.used, input.size()) << c.who;
        EXPECT_EQ(decoded.key & 0xFF, 0) << c.who << ": not an extended key";
    }
}

// Keys typed ahead: each decodes on its own, in order.
TEST(KeyDecoder, KeysInOneReadComeOneByOne) {
    const std::u32string input = bytes("\x1b[1~x\x1bOF\x1b[3~\x1bq\x7f\r");
    const int expected[] = {home, 'x', end, del, 0x1000, 8, 13};
    std::u32string_view rest = input;
    for (int key : expected) {
        const auto decoded = decode_key(rest, true);
        ASSERT_GT(decoded.used, 0u);
        EXPECT_EQ(decoded.key, key);
        rest.remove_prefix(decoded.used);
    }
    EXPECT_TRUE(rest.empty());
}

// A sequence cut anywhere asks for more while more may come; once nothing more
// comes, a lone ESC is ESC and a cut sequence is one rejected key.
TEST(KeyDecoder, SplitSequencesWaitAndLoneEscapeIsEscape) {
    const struct {
        const char* sent;
        int key_when_nothing_follows;
    } cases[] = {
        {"\x1b", 27},
        {"\x1b[", key_unknown},
        {"\x1b[1", key_unknown},
        {"\x1b[1;", key_unknown},
        {"\x1b[1;5", key_unknown},
        {"\x1bO", 0x1800},
        {"\x1b[[", key_unknown},
        {"\x1b\x1b", 27},
    };
    for (const auto& c : cases) {
        const std::u32string input = bytes(c.sent);
        EXPECT_EQ(decode_key(input, true).used, 0u) << input.size();
        const auto decoded = decode_key(input, false);
        EXPECT_EQ(decoded.key, c.key_when_nothing_follows) << input.size();
        EXPECT_GT(decoded.used, 0u);
    }
    // Two ESCs pressed quickly are two ESCs; the second waits on its own.
    EXPECT_EQ(decode_key(bytes("\x1b\x1bx"), true).key, 27);
    EXPECT_EQ(decode_key(bytes("\x1b\x1bx"), true).used, 1u);
}

// A byte that cannot be part of a sequence ends a broken one before it.
TEST(KeyDecoder, BrokenSequenceEndsBeforeTheForeignByte) {
    const auto decoded = decode_key(bytes("\x1b[1\x1b[A"), true);
    EXPECT_EQ(decoded.key, key_unknown);
    EXPECT_EQ(decoded.used, 3u);
}

TEST(KeyDecoder, TypedCharactersGiveCodePage437Codes) {
    const struct {
        char32_t typed;
        int key;
    } cases[] = {{U'a', 'a'},  {U'~', '~'}, {U'\r', 13},    {U'\t', 9},   {U'\b', 8},
                 {0x7F, 8},    {0x00, 0},   {U'é', 0x82},   {U'ü', 0x81}, {U'£', 0x9C},
                 {U'½', 0xAB}, {U'€', -1},  {U'\u263A', -1}};
    for (const auto& c : cases) {
        const char32_t input[1] = {c.typed};
        EXPECT_EQ(decode_key(std::u32string_view(input, 1), true).key, c.key)
            << static_cast<unsigned>(c.typed);
    }
    EXPECT_EQ(decode_key(U"\x1b\u00e9", true).key, key_unknown); // Alt-é
    EXPECT_EQ(decode_key(U"\x1b\u00e9", true).used, 2u);
}

} // namespace
