// Turns what a terminal sends for a key into a PC key code. Terminfo says what
// a terminal should send, not what it does: tmux and screen re-encode keys in
// their own style whatever TERM says, PuTTY, rxvt and the Linux console have
// spellings of their own, and a key's bytes may arrive in pieces. So the
// program decodes every common spelling itself, from the characters read,
// instead of trusting the terminal description. A pure function, so that a
// table of spellings can test it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// A key the program has no use for (F2, Ctrl-Left, an unknown sequence): an
// extended key code that nothing acts on, so that it never acts as ESC or as
// the characters of its sequence.
constexpr int key_unknown = 0xFF00;

struct DecodedKey {
    int key;          // PC key code; -1 for a character code page 437 lacks
    std::size_t used; // characters taken from the input; 0: wait for more
};

// Decodes the key at the start of the input (characters as read, code points
// above 127 included). With more_may_come, an input that may be the start of a
// longer sequence gives used 0; without, whatever is there is one key: a lone
// ESC is ESC, a cut-off sequence an unknown key.
DecodedKey decode_key(std::u32string_view input, bool more_may_come);

} // namespace platform
