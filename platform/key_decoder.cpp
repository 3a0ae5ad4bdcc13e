#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/letter_case.h"
#include "platform/pc_keys.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform {
namespace {

constexpr char escape = 0x1B;

// Modifier bits as xterm counts them in its parameter (the parameter less one).
constexpr int shift = 1, alt = 2, control = 4;

// A key with its PC codes alone and with each modifier (the enhanced keyboard's
// scan codes); Shift on a grey key has no code of its own.
struct ModifiedKey {
    int plain, shifted, with_control, with_alt;
};

constexpr ModifiedKey modified_keys[] = {
    {key_up, key_unknown, 0x8D00, 0x9800},      {key_down, key_unknown, 0x9100, 0xA000},
    {key_right, key_unknown, 0x7400, 0x9D00},   {key_left, key_unknown, 0x7300, 0x9B00},
    {key_home, key_unknown, 0x7700, 0x9700},    {key_end, key_unknown, 0x7500, 0x9F00},
    {key_page_up, key_unknown, 0x8400, 0x9900}, {key_page_down, key_unknown, 0x7600, 0xA100},
    {key_insert, key_unknown, 0x9200, 0xA200},  {key_delete, key_unknown, 0x9300, 0xA300},
    {key_f1, 0x5400, 0x5E00, 0x6800}, // F1 to F10: consecutive codes in every column
    {key_f1 + 0x100, 0x5500, 0x5F00, 0x6900},   {key_f1 + 0x200, 0x5600, 0x6000, 0x6A00},
    {key_f1 + 0x300, 0x5700, 0x6100, 0x6B00},   {key_f1 + 0x400, 0x5800, 0x6200, 0x6C00},
    {key_f1 + 0x500, 0x5900, 0x6300, 0x6D00},   {key_f1 + 0x600, 0x5A00, 0x6400, 0x6E00},
    {key_f1 + 0x700, 0x5B00, 0x6500, 0x6F00},   {key_f1 + 0x800, 0x5C00, 0x6600, 0x7000},
    {key_f10, 0x5D00, 0x6700, 0x7100},          {key_f11, 0x8700, 0x8900, 0x8B00},
    {key_f12, 0x8800, 0x8A00, 0x8C00},
};

// F1 to F12 by number.
constexpr int function_key(int n) {
    return modified_keys[9 + n].plain;
}

// Control wins over Alt, Alt over Shift, as the PC keyboard has one code only.
constexpr int with_modifiers(int key, int modifiers) {
    if (modifiers == 0 || key == key_unknown) return key;
    for (const ModifiedKey& k : modified_keys) {
        if (k.plain != key) continue;
        if (modifiers & control) return k.with_control;
        if (modifiers & alt) return k.with_alt;
        if (modifiers & shift) return k.shifted;
        return key_unknown; // Meta and the like
    }
    return key_unknown;
}

// Alt with a typed character: the scan code of its key, where it has one.
int alt_key(char c) {
    constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    constexpr int first_codes[] = {0x10, 0x1E, 0x2C};
    c = ascii_lower(c);
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = rows[row].find(c);
        if (at != std::string_view::npos) return (first_codes[row] + static_cast<int>(at)) << 8;
    }
    if (c >= '1' && c <= '9') return (0x78 + static_cast<int>(c - '1')) << 8;
    if (c == '0') return 0x8100;
    return key_unknown;
}

// The key of a VT220-style "ESC [ n ~" by n: the number of the key on that
// keyboard, with rxvt's Home 7 and End 8 besides.
constexpr std::array<int, 25> numbered_keys = [] {
    std::array<int, 25> keys{};
    keys.fill(key_unknown);
    keys[1] = keys[7] = key_home;
    keys[2] = key_insert;
    keys[3] = key_delete;
    keys[4] = keys[8] = key_end;
    keys[5] = key_page_up;
    keys[6] = key_page_down;
    // F1 to F12, in runs with gaps at 16 and 22.
    for (int n = 11; n <= 15; ++n) keys[n] = function_key(n - 10);
    for (int n = 17; n <= 21; ++n) keys[n] = function_key(n - 11);
    for (int n = 23; n <= 24; ++n) keys[n] = function_key(n - 12);
    return keys;
}();

constexpr int numbered_key(int n) {
    return n >= 0 && n < static_cast<int>(numbered_keys.size()) ? numbered_keys[n] : key_unknown;
}

// The key named by the final letter of a cursor or SS3 sequence.
int lettered_key(char final) {
    switch (final) {
    case 'A':
        return key_up;
    case 'B':
        return key_down;
    case 'C':
        return key_right;
    case 'D':
        return key_left;
    case 'H':
        return key_home;
    case 'F':
        return key_end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return function_key(static_cast<int>(final - 'P') + 1);
    default:
        return key_unknown;
    }
}

// The numeric parameters of a sequence ("1;5" gives 1 and 5); absent ones are 1.
struct Parameters {
    int first = 1, second = 1, count = 0;
};

Parameters parse_parameters(std::string_view digits) {
    Parameters p;
    int value = 0;
    bool any = false;
    auto store = [&] {
        if (p.count == 0) p.first = any ? value : 1;
        if (p.count == 1) p.second = any ? value : 1;
        ++p.count;
        value = 0;
        any = false;
    };
    for (char c : digits) {
        if (c >= '0' && c <= '9') {
            value = value < 1000 ? value * 10 + static_cast<int>(c - '0') : value;
            any = true;
        } else {
            store();
        }
    }
    if (any || !digits.empty()) store();
    return p;
}

// The modifiers of a key sequence: the second parameter, or a lone first one
// above 1 (older xterms and PuTTY: "ESC [ 5 D").
int modifiers_of(const Parameters& p) {
    const int m = p.count >= 2 ? p.second : p.count == 1 && p.first > 1 ? p.first : 1;
    return m > 1 ? m - 1 : 0;
}

// SCO's function keys: "ESC [ M" to "ESC [ X" are F1 to F12.
constexpr bool sco_function_key(std::string_view parameters, char final) {
    return parameters.empty() && final >= 'M' && final <= 'X';
}

int csi_key(std::string_view parameters, char final) {
    if (sco_function_key(parameters, final)) return function_key(final - 'M' + 1);
    const Parameters p = parse_parameters(parameters);
    switch (final) {
    case '~':
        return with_modifiers(numbered_key(p.first),
                              p.count >= 2 && p.second > 1 ? p.second - 1 : 0);
    case '^': // rxvt: Control
        return with_modifiers(numbered_key(p.first), control);
    case '@': // rxvt: Control and Shift
        return with_modifiers(numbered_key(p.first), control | shift);
    case '$': // rxvt: Shift
        return with_modifiers(numbered_key(p.first), shift);
    case 'Z':
        return key_shift_tab;
    default:
        return with_modifiers(lettered_key(final), modifiers_of(p));
    }
}

unsigned byte_at(std::string_view input, std::size_t i) {
    return static_cast<unsigned char>(input[i]);
}

DecodedKey wait_or(int key, std::size_t used, bool more_may_come) {
    return more_may_come ? DecodedKey{0, 0} : DecodedKey{key, used};
}

// "ESC [ [ letter": the Linux console's F1 to F5.
DecodedKey linux_function_key(std::string_view input, bool more_may_come) {
    if (input.size() < 4) return wait_or(key_unknown, input.size(), more_may_come);
    const char letter = input[3];
    return {letter >= 'A' && letter <= 'E' ? function_key(letter - 'A' + 1) : key_unknown, 4};
}

// "ESC [", parameter bytes, intermediate bytes, one final byte. rxvt's '$'
// (an intermediate byte by the standard) ends its Shift sequences. A byte that
// cannot belong to a sequence ends a broken one before it. A sequence longer
// than the input can hold is dropped to its final byte.
DecodedKey csi_sequence(std::string_view input, bool more_may_come, DecoderState& state) {
    if (input.size() > 2 && input[2] == '[') return linux_function_key(input, more_may_come);
    std::size_t i = 2;
    while (i < input.size() && input[i] >= 0x30 && input[i] <= 0x3F) ++i;
    const std::size_t parameters_end = i;
    while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F && input[i] != '$') ++i;
    if (i == input.size()) {
        if (!more_may_come && i >= longest_key) state.skipping_csi = true;
        return wait_or(key_unknown, i, more_may_come);
    }
    const char final = input[i];
    if (final != '$' && (final < 0x40 || final > 0x7E)) return {key_unknown, i};
    if (parameters_end != i && final != '$') return {key_unknown, i + 1};
    return {csi_key(input.substr(2, parameters_end - 2), final), i + 1};
}

// The rest of an overlong sequence: parameter and intermediate bytes, then its
// final byte, all dropped; any other byte ends it and is decoded.
bool skip_sequence_byte(std::string_view input, DecoderState& state) {
    const unsigned first = byte_at(input, 0);
    if (first >= 0x20 && first <= 0x7E) {
        state.skipping_csi = first < 0x40;
        return true;
    }
    state.skipping_csi = false;
    return false;
}

// The application keypad's keys, "ESC O j" to "ESC O y" and "ESC O X", as
// their characters; "ESC O M" is its Enter. PuTTY's rxvt mode sends End as
// "ESC O w", the spelling of keypad 7: End, since the program never puts the
// keypad into application mode.
int keypad_key(char final) {
    if (final == 'w') return key_end;
    constexpr std::string_view characters = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y') return static_cast<unsigned char>(characters[final - 'j']);
    if (final == 'X') return '=';
    if (final == 'M') return key_enter;
    return -1;
}

// "ESC O" and one byte; some terminals put a modifier digit between.
DecodedKey ss3_sequence(std::string_view input, bool more_may_come) {
    std::size_t i = 2;
    while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';')) ++i;
    if (i == input.size()) return wait_or(i == 2 ? alt_key('O') : key_unknown, i, more_may_come);
    const char final = input[i];
    if (final < 0x40 || final > 0x7E) return {i == 2 ? alt_key('O') : key_unknown, i};
    if (final >= 'a' && final <= 'd') // rxvt: Control with an arrow
        return {with_modifiers(lettered_key(static_cast<char>(final - 'a' + 'A')), control), i + 1};
    const int keypad = keypad_key(final);
    if (keypad >= 0) return {keypad, i + 1};
    return {
        with_modifiers(lettered_key(final), modifiers_of(parse_parameters(input.substr(2, i - 2)))),
        i + 1};
}

// A character as UTF-8: its code and length when valid; otherwise the length of
// its longest valid start (at least the first byte), which stands for one
// rejected character, so that decoding goes on with the byte after it.
struct Utf8Character {
    char32_t code;
    std::size_t used;
    bool valid, complete;
};

Utf8Character utf8_character(std::string_view input) {
    const unsigned lead = byte_at(input, 0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // of the second byte: no overlongs, surrogates, > 10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {0, 1, false, true};
    }
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (i == input.size()) return {0, i, false, false};
        const unsigned next = byte_at(input, i);
        if (next < low || next > high) return {0, i, false, true};
        low = 0x80;
        high = 0xBF;
        code = code << 6 | (next & 0x3F);
    }
    return {code, length, true, true};
}

int code_page_key(char32_t c) {
    const int code = cp437_code_of(c);
    return code < 0 ? key_unknown : code;
}

// The character at the start of the input as its code page 437 code (control
// bytes as themselves), or a rejected key.
DecodedKey character_key(std::string_view input, bool more_may_come, const ByteCharset& charset) {
    const unsigned first = byte_at(input, 0);
    if (first < 0x80) return {static_cast<int>(first), 1};
    if (!charset.utf8) {
        const char32_t c = charset.high[first - 0x80];
        return {c == 0 ? key_unknown : code_page_key(c), 1};
    }
    const Utf8Character c = utf8_character(input);
    if (!c.complete) return wait_or(key_unknown, c.used, more_may_come);
    return {c.valid ? code_page_key(c.code) : key_unknown, c.used};
}

// ESC and what follows it.
DecodedKey escape_sequence(std::string_view input, bool more_may_come, DecoderState& state) {
    if (input.size() == 1) return wait_or(key_escape, 1, more_may_come);
    const char second = input[1];
    if (second == '[') return csi_sequence(input, more_may_come, state);
    if (second == 'O') return ss3_sequence(input, more_may_come);
    if (second == escape) {
        // ESC before a sequence is Alt with its key; two ESCs alone are two.
        if (input.size() == 2) return wait_or(key_escape, 1, more_may_come);
        if (input[2] != '[' && input[2] != 'O') return {key_escape, 1};
        const DecodedKey rest = escape_sequence(input.substr(1), more_may_come, state);
        if (rest.used == 0) return rest;
        return {with_modifiers(rest.key, alt), rest.used + 1};
    }
    if (second >= 0x20 && second < 0x7F) return {alt_key(second), 2};
    if (byte_at(input, 1) < 0x80) return {key_unknown, 2}; // Alt with a control key
    // Alt with a character beyond ASCII: the whole character goes with it.
    const DecodedKey character = character_key(input.substr(1), more_may_come, state.charset);
    return character.used == 0 ? character : DecodedKey{key_unknown, character.used + 1};
}

constexpr std::string_view paste_start = "\x1b[200~", paste_end = "\x1b[201~";

// Inside a paste every character is typed text: control characters (line
// breaks, ESC, Tab) and characters code page 437 lacks are dropped, and only
// the end mark ends it.
DecodedKey pasted_key(std::string_view input, bool more_may_come, DecoderState& state) {
    if (input[0] == escape) {
        if (input.starts_with(paste_end)) {
            state.pasting = false;
            return {no_key, paste_end.size()};
        }
        return paste_end.starts_with(input) ? wait_or(no_key, 1, more_may_come)
                                            : DecodedKey{no_key, 1};
    }
    const DecodedKey c = character_key(input, more_may_come, state.charset);
    if (c.used == 0) return c;
    const bool storable = c.key >= 0x20 && c.key != 0x7F && c.key != key_unknown;
    return {storable ? c.key : no_key, c.used};
}

} // namespace

DecodedKey decode_key(std::string_view input, bool more_may_come, DecoderState& state) {
    if (input.empty()) return {no_key, 0};
    if (state.skipping_csi && skip_sequence_byte(input, state)) return {no_key, 1};
    if (state.pasting) return pasted_key(input, more_may_come, state);
    if (input.starts_with(paste_start)) {
        state.pasting = true;
        return {no_key, paste_start.size()};
    }
    if (input.starts_with(paste_end)) return {no_key, paste_end.size()};
    if (input[0] == escape) return escape_sequence(input, more_may_come, state);
    // Enter: CR, or LF where a multiplexer sends it for keypad Enter; the CR LF
    // of a telnet client is one Enter.
    if (input.starts_with("\r\n")) return {key_enter, 2};
    DecodedKey c = character_key(input, more_may_come, state.charset);
    if (c.used != 0 && c.key == '\n') c.key = key_enter;
    if (c.used != 0 && c.key == 0x7F) c.key = key_backspace; // the terminal's DEL byte
    return c;
}

int next_key(KeyInput& input, ByteSource read_byte) {
    for (;;) {
        if (input.count == 0) {
            const int b = read_byte(input.state.pasting ? paste_pause_ms : -1);
            if (b == byte_gone) return key_gone;
            if (b < 0) {
                input.state.pasting = false;
                continue;
            }
            input.pending[input.count++] = static_cast<char>(b);
        }
        const std::string_view bytes(input.pending, input.count);
        DecodedKey decoded = decode_key(bytes, input.count < longest_key, input.state);
        if (decoded.used == 0) {
            const int b = read_byte(input.escape_wait_ms);
            if (b == byte_gone) return key_gone;
            if (b >= 0) {
                input.pending[input.count++] = static_cast<char>(b);
                continue;
            }
            decoded = decode_key(bytes, false, input.state);
        }
        std::copy(input.pending + decoded.used, input.pending + input.count, input.pending);
        input.count -= decoded.used;
        if (decoded.key != no_key) return decoded.key;
    }
}

int escape_wait_from(const char* escdelay) {
    constexpr int usual = 100, longest = 10000;
    if (escdelay == nullptr || *escdelay == '\0') return usual;
    char* end = nullptr;
    const long ms = std::strtol(escdelay, &end, 10);
    return *end == '\0' && ms >= 0 && ms <= longest ? static_cast<int>(ms) : usual;
}

} // namespace platform
