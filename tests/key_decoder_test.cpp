#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::DecoderState;
using platform::key_unknown;
using platform::no_key;

constexpr int alt_o = 0x1800;

// A UTF-8 terminal's decoder, fresh for every call.
platform::DecodedKey decode_key(std::string_view input, bool more_may_come) {
    DecoderState state;
    return platform::decode_key(input, more_may_come, state);
}

std::string bytes(const char* text) {
    return text;
}

struct Spelling {
    const char* sent;
    int key;
    const char* who;
};

// Every spelling, whole: one key, every byte taken.
TEST(KeyDecoder, EveryFamilysSpellingGivesThePcKey) {
    const Spelling cases[] = {
        {"\x1b[A", key_up, "xterm normal"},
        {"\x1bOA", key_up, "xterm application"},
        {"\x1b[B", key_down, "xterm normal"},
        {"\x1bOB", key_down, "xterm application"},
        {"\x1b[C", key_right, "xterm normal"},
        {"\x1bOC", key_right, "xterm application"},
        {"\x1b[D", key_left, "xterm normal"},
        {"\x1bOD", key_left, "xterm application"},
        {"\x1b[H", key_home, "xterm normal"},
        {"\x1bOH", key_home, "xterm application"},
        {"\x1b[F", key_end, "xterm normal"},
        {"\x1bOF", key_end, "xterm application"},
        {"\x1b[1~", key_home, "VT220, tmux, screen"},
        {"\x1b[4~", key_end, "VT220, tmux, screen"},
        {"\x1b[7~", key_home, "rxvt"},
        {"\x1b[8~", key_end, "rxvt"},
        {"\x1b[2~", key_insert, "all"},
        {"\x1b[3~", key_delete, "all"},
        {"\x1b[5~", key_page_up, "all"},
        {"\x1b[6~", key_page_down, "all"},
        {"\x1bOP", key_f1, "xterm, tmux, screen"},
        {"\x1b[11~", key_f1, "PuTTY, rxvt"},
        {"\x1b[[A", key_f1, "Linux console"},
        {"\x1b[Z", key_shift_tab, "Shift-Tab"},
        {"\x1bOM", 13, "keypad Enter"},
        {"\n", 13, "keypad Enter, tmux"},
        {"\r\n", 13, "Enter, telnet"},
        {"\x1bOw", key_end, "End, PuTTY rxvt"},
        {"\x1b[M", key_f1, "F1, SCO"},
        {"\x1b[N", key_f2, "F2, SCO"},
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
        const std::string input = bytes(c.sent);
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
        {"\x1bOQ", key_f2, "F2"},
        {"\x1b[12~", key_f2, "F2, PuTTY"},
        {"\x1b[[B", key_f2, "F2, Linux console"},
        {"\x1b[15~", 0x3F00, "F5"},
        {"\x1b[21~", key_f10, "F10"},
        {"\x1b[24~", key_f12, "F12"},
        {"\x1b[24;5~", 0x8A00, "Ctrl-F12"},
        {"\x1b[X", key_f12, "F12, SCO"},
        {"\x1b[29~", key_unknown, "Menu key"},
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
        const std::string input = bytes(c.sent);
        const auto decoded = decode_key(input, false);
        EXPECT_EQ(decoded.key, c.key) << c.who;
        EXPECT_EQ(decoded.used, input.size()) << c.who;
        EXPECT_EQ(decoded.key & 0xFF, 0) << c.who << ": not an extended key";
    }
}

// Keys typed ahead: each decodes on its own, in order.
TEST(KeyDecoder, KeysInOneReadComeOneByOne) {
    const std::string input = bytes("\x1b[1~x\x1bOF\x1b[3~\x1bq\x7f\r");
    const int expected[] = {key_home, 'x', key_end, key_delete, 0x1000, 8, 13};
    std::string_view rest = input;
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
        const std::string input = bytes(c.sent);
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
        const char* typed;
        int key;
    } cases[] = {{"a", 'a'},       {"~", '~'},       {"\r", 13},
                 {"\t", 9},        {"\b", 8},        {"\x7f", 8},
                 {"", 0},          {"\u00e9", 0x82}, {"\u00fc", 0x81},
                 {"\u00a3", 0x9C}, {"\u00bd", 0xAB}, {"\u2591", 0xB0},
                 {"\u03c0", 0xE3}, {"\u00a0", 0xFF}, {"\U0010FFFF", key_unknown}};
    for (const auto& c : cases) {
        const std::string input(c.typed,
                                std::max<std::size_t>(1, std::string_view(c.typed).size()));
        const auto decoded = decode_key(input, true);
        EXPECT_EQ(decoded.key, c.key) << c.typed;
        EXPECT_EQ(decoded.used, input.size()) << c.typed;
    }
}

// The characters code page 437 lacks, typed or pasted: one rejected key each,
// all of its bytes taken, in a UTF-8 terminal and (where the set has them) in
// an ISO-8859-1 one.
TEST(KeyDecoder, CharactersCodePage437LacksAreOneRejectedKey) {
    const char32_t lacking[] = {U'€', U'’',  U'“',          U'”',      U'–',      U'—',
                                U'…', U'Œ',  U'¤',          U'§',      U'Ø',      U'ø',
                                U'Õ', U'õ',  U'ã',          U'Ð',      U'ð',      U'Ý',
                                U'Þ', U'漢', U'\U0001F600', U'\u0080', U'\u009B', U'\u263A'};
    DecoderState latin1;
    latin1.charset.utf8 = false;
    for (int byte = 0x80; byte < 0x100; ++byte) latin1.charset.high[byte - 0x80] = byte;
    for (char32_t c : lacking) {
        std::string utf8;
        platform::append_utf8(utf8, c);
        for (bool more : {true, false}) {
            const auto decoded = decode_key(utf8 + "a", more);
            EXPECT_EQ(decoded.key, key_unknown) << std::hex << static_cast<unsigned>(c);
            EXPECT_EQ(decoded.used, utf8.size()) << std::hex << static_cast<unsigned>(c);
        }
        if (c > 0xFF) continue;
        const std::string byte(1, static_cast<char>(c));
        const auto decoded = platform::decode_key(byte, true, latin1);
        EXPECT_EQ(decoded.key, key_unknown)
            << std::hex << static_cast<unsigned>(c) << " in ISO-8859-1";
        EXPECT_EQ(decoded.used, 1u);
    }
    // Every high byte of ISO-8859-1 is one key: 53 have a code page 437 code.
    int rejected = 0;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const auto decoded =
            platform::decode_key(std::string(1, static_cast<char>(byte)), true, latin1);
        EXPECT_EQ(decoded.used, 1u);
        EXPECT_GE(decoded.key, 0);
        rejected += decoded.key == key_unknown;
    }
    EXPECT_EQ(rejected, 75);
    EXPECT_EQ(platform::decode_key("\xe9", true, latin1).key, 0x82);
    // Alt with a character beyond ASCII takes the whole character.
    EXPECT_EQ(decode_key("\x1b\xc3\xa9", true).key, key_unknown);
    EXPECT_EQ(decode_key("\x1b\xc3\xa9", true).used, 3u);
    EXPECT_EQ(decode_key("\x1b\xc3", true).used, 0u);
}

// Decodes the whole input as it stands, key by key.
std::vector<int> keys_of(std::string_view input, DecoderState& state) {
    std::vector<int> keys;
    while (!input.empty()) {
        auto decoded = platform::decode_key(input, true, state);
        if (decoded.used == 0) decoded = platform::decode_key(input, false, state);
        if (decoded.used == 0) return {-99}; // a decoder that takes nothing would freeze
        if (decoded.key != no_key) keys.push_back(decoded.key);
        input.remove_prefix(decoded.used);
    }
    return keys;
}

std::vector<int> keys_of(std::string_view input) {
    DecoderState state;
    return keys_of(input, state);
}

// An invalid byte is one rejected key, and decoding goes on with the next byte;
// a valid start cut short is one rejected key too.
TEST(KeyDecoder, InvalidUtf8IsRejectedAndTheNextByteDecodes) {
    const int x = key_unknown;
    const struct {
        const char* sent;
        std::vector<int> keys;
        const char* what;
    } cases[] = {
        {"a\x80"
         "b",
         {'a', x, 'b'},
         "lone continuation byte"},
        {"a\xbf\xbf"
         "b",
         {'a', x, x, 'b'},
         "two continuation bytes"},
        {"a\xe9"
         "b",
         {'a', x, 'b'},
         "Latin-1 e acute"},
        {"\xe2\x82"
         "b",
         {x, 'b'},
         "three-byte character cut after two"},
        {"\xf0\x9f\x98"
         "b",
         {x, 'b'},
         "four-byte character cut after three"},
        {"\xe2\x82\x1b[A", {x, key_up}, "cut by a key"},
        {"\xc3\xc3\xa9", {x, 0x82}, "lead byte before a character"},
        {"\xc0\x80"
         "b",
         {x, x, 'b'},
         "overlong NUL"},
        {"\xc1\xbf", {x, x}, "overlong DEL"},
        {"\xe0\x80\xaf", {x, x, x}, "overlong slash, three bytes"},
        {"\xf0\x80\x80\xaf", {x, x, x, x}, "overlong slash, four bytes"},
        {"\xed\xa0\x80", {x, x, x}, "surrogate"},
        {"\xf4\x90\x80\x80", {x, x, x, x}, "beyond U+10FFFF"},
        {"\xf5\x80", {x, x}, "F5"},
        {"\xfe"
         "a\xff"
         "b",
         {x, 'a', x, 'b'},
         "FE and FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(keys_of(c.sent), c.keys) << c.what;
    // A character cut short waits for its rest while more may come.
    EXPECT_EQ(decode_key("\xe2\x82", true).used, 0u);
    EXPECT_EQ(decode_key("\xe2\x82", false).used, 2u);
}

// Pasted text is typed printable characters: line breaks, ESC, Tab and the
// characters code page 437 lacks never act; only the end mark ends a paste.
TEST(KeyDecoder, BracketedPasteTypesOnlyPrintableCharacters) {
    const struct {
        const char* sent;
        std::vector<int> keys;
        const char* what;
    } cases[] = {
        {"\x1b[200~y*\r\nno\x1b[201~\r", {'y', '*', 'n', 'o', 13}, "line breaks"},
        {"\x1b[200~a\x1b\tb\x1b[Ac\x03\x1a\x7f\x1b[201~", {'a', 'b', '[', 'A', 'c'}, "controls"},
        {"\x1b[200~\xe2\x80\x99\xe2\x82\xac\xe6\xbc\xa2\xc3\xa9\xe9z\x1b[201~",
         {0x82, 'z'},
         "characters code page 437 lacks, an invalid byte"},
        {"\x1b[200~\x1b[201\x1b[201~\x1b", {'[', '2', '0', '1', 27}, "a cut end mark"},
        {"\x1b[201~a", {'a'}, "a stray end mark"},
    };
    for (const auto& c : cases) {
        DecoderState state;
        EXPECT_EQ(keys_of(c.sent, state), c.keys) << c.what;
        EXPECT_FALSE(state.pasting) << c.what;
    }
}

// The waits: a scripted terminal sends each byte after a gap, and a wait
// shorter than the gap ends without it.
struct Arrival {
    int gap_ms;
    std::string bytes;
};
std::vector<std::pair<int, unsigned char>> script;
std::size_t script_at = 0;
int waited_ms = 0;

int scripted_byte(int timeout_ms) {
    if (script_at == script.size())
        return timeout_ms < 0 ? platform::byte_gone : platform::byte_timeout;
    const auto [gap, byte] = script[script_at];
    if (timeout_ms >= 0 && gap - waited_ms > timeout_ms) {
        waited_ms += timeout_ms;
        return platform::byte_timeout;
    }
    waited_ms = 0;
    ++script_at;
    return byte;
}

std::vector<int> keys_read(const std::vector<Arrival>& arrivals, int escape_wait_ms = 100) {
    script.clear();
    for (const Arrival& a : arrivals)
        for (std::size_t i = 0; i < a.bytes.size(); ++i)
            script.emplace_back(i == 0 ? a.gap_ms : 0, static_cast<unsigned char>(a.bytes[i]));
    script_at = 0;
    waited_ms = 0;
    platform::KeyInput input;
    input.escape_wait_ms = escape_wait_ms;
    std::vector<int> keys;
    for (std::size_t n = 0; n <= script.size(); ++n) {
        const int key = platform::next_key(input, scripted_byte);
        if (key == platform::key_gone) return keys;
        keys.push_back(key);
    }
    keys.push_back(-99); // more keys than bytes: something went round in circles
    return keys;
}

TEST(KeyReader, AltOAndAltBracketThenALetterAreTwoKeys) {
    EXPECT_EQ(keys_read({{0, "\x1bO"}, {200, "x"}}), (std::vector<int>{alt_o, 'x'}));
    EXPECT_EQ(keys_read({{0, "\x1b["}, {200, "x"}}), (std::vector<int>{key_unknown, 'x'}));
    EXPECT_EQ(keys_read({{0, "\x1bO"}, {200, "p"}}), (std::vector<int>{alt_o, 'p'}));
    // The bytes of one key that a slow link splits within the wait stay one key.
    EXPECT_EQ(keys_read({{0, "\x1b"}, {60, "["}, {60, "1~"}}), (std::vector<int>{key_home}));
    EXPECT_EQ(keys_read({{0, "\xe2\x82"}, {60, "\xac"}, {0, "a"}}),
              (std::vector<int>{key_unknown, 'a'}));
    // ESCDELAY=0: ESC at once, and so are the pieces of a split sequence.
    EXPECT_EQ(keys_read({{0, "\x1b"}, {1, "[A"}}, 0), (std::vector<int>{27, '[', 'A'}));
    EXPECT_EQ(keys_read({{0, "\x1b[A"}}, 0), (std::vector<int>{key_up}));
}

// Whatever byte comes, alone, the key typed after it comes through.
TEST(KeyReader, EveryByteValueLetsTheNextKeyThrough) {
    for (int byte = 0; byte < 0x100; ++byte) {
        const std::vector<int> keys =
            keys_read({{0, std::string(1, static_cast<char>(byte))}, {150, "q"}});
        ASSERT_FALSE(keys.empty()) << byte;
        EXPECT_LE(keys.size(), 2u) << byte;
        EXPECT_EQ(keys.back(), 'q') << byte;
    }
}

TEST(KeyReader, APasteWithoutItsEndMarkEndsWhenItsBytesPause) {
    EXPECT_EQ(keys_read({{0, "\x1b[200~ab\r"}, {platform::paste_pause_ms + 1, "\x1b"}}),
              (std::vector<int>{'a', 'b', 27}));
    EXPECT_EQ(keys_read({{0, "\x1b[200~ab"}, {300, "\rc\x1b[201~\r"}}),
              (std::vector<int>{'a', 'b', 'c', 13}));
}

// A sequence longer than the reader holds is dropped whole, up to its final byte.
TEST(KeyReader, AnOverlongSequenceIsDroppedWhole) {
    EXPECT_EQ(keys_read({{0, "\x1b[" + std::string(200, '1') + "~x"}}),
              (std::vector<int>{key_unknown, 'x'}));
}

TEST(KeyReader, EscapeDelayIsANumberOfMilliseconds) {
    const struct {
        const char* value;
        int ms;
    } cases[] = {{nullptr, 100}, {"", 100},  {"0", 0},      {"25", 25},          {"3000", 3000},
                 {"-5", 100},    {"x", 100}, {"20ms", 100}, {"99999999999", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::escape_wait_from(c.value), c.ms) << (c.value ? c.value : "unset");
}

} // namespace
