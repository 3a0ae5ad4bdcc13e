// Turns the bytes a terminal sends into PC key codes. Terminfo says what a
// terminal should send, not what it does: tmux and screen re-encode keys in
// their own style whatever TERM says, PuTTY, rxvt and the Linux console have
// spellings of their own, and a key's bytes may arrive in pieces. So the
// program decodes every common spelling itself, from the bytes as read,
// instead of trusting the terminal description.
//
// Decoding is total: every byte value gives a key, a rejected key (one that
// nothing acts on), nothing (a pasted control character, the marks around a
// paste) or a bounded wait for the rest of a sequence. Only the byte source
// can say that the terminal is gone. decode_key is a pure step over the bytes
// at hand, so that tables can test it; next_key adds the waits, through a
// byte source that tests and the fuzzer script.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

// A key the program has no use for (F3, Ctrl-Left, an unknown sequence, a
// character code page 437 lacks, a byte that is no character): an extended
// key code that nothing acts on, so that it never acts as ESC or as the
// characters of its sequence.
constexpr int key_unknown = 0xFF00;

// Bytes taken that stand for no key.
constexpr int no_key = -1;

// How the terminal spells characters: UTF-8, or one byte per character with
// the characters of the high bytes from a table (0 where a byte is none, as a
// lead byte of a multibyte set other than UTF-8 is).
struct ByteCharset {
    bool utf8 = true;
    std::array<char32_t, 128> high{};
};

// What lasts from one key to the next.
struct DecoderState {
    ByteCharset charset;
    bool pasting = false;      // between the marks of a bracketed paste
    bool skipping_csi = false; // the rest of an overlong sequence is dropped
};

// The most bytes one key is decoded from; a longer sequence is dropped whole.
constexpr std::size_t longest_key = 64;

struct DecodedKey {
    int key;          // PC key code, or no_key
    std::size_t used; // bytes taken; 0: wait for more
};

// Decodes the key at the start of the input. With more_may_come, an input
// that may be the start of a longer sequence or character gives used 0;
// without, whatever is there is one key: a lone ESC is ESC, a cut-off
// sequence or character a rejected key.
DecodedKey decode_key(std::string_view input, bool more_may_come, DecoderState& state);

// One byte from the terminal, waiting at most timeout_ms (-1: for ever): the
// byte (0-255), byte_timeout, or byte_gone once the terminal has gone away.
constexpr int byte_timeout = -1;
constexpr int byte_gone = -2;
using ByteSource = int (*)(int timeout_ms);

// The bytes read and not yet decoded.
struct KeyInput {
    DecoderState state;
    int escape_wait_ms = 100; // for the rest of a sequence or character
    char pending[longest_key] = {};
    std::size_t count = 0;
};

// A paste whose end mark never comes ends when its bytes pause this long.
constexpr int paste_pause_ms = 1000;

// The next key, or key_gone once the source says the terminal is gone.
constexpr int key_gone = -1;
int next_key(KeyInput& input, ByteSource read_byte);

// The wait after ESC, or after part of a sequence or character, for the rest:
// ESCDELAY in milliseconds where it is a number from 0 to 10000, else 100. A
// terminal sends a key's bytes in one write, so they arrive together unless a
// slow link splits them; 100 ms covers such a split and still feels immediate
// to a person pressing ESC, and Alt+O or Alt+[ followed by a typed letter
// stays two keys.
int escape_wait_from(const char* escdelay);

} // namespace platform
