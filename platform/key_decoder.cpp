#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/letter_case.h"

namespace platform {
namespace {

constexpr char32_t escape = 0x1B;

// Modifier bits as xterm counts them in its parameter (the parameter less one).
constexpr int shift = 1, alt = 2, control = 4;

// A key with its PC codes alone and with each modifier (the enhanced keyboard's
// scan codes); Shift on a grey key has no code of its own.
struct ModifiedKey {
    int plain, shifted, with_control, with_alt;
};

constexpr ModifiedKey modified_keys[] = {
    {0x4800, key_unknown, 0x8D00, 0x9800}, // Up
    {0x5000, key_unknown, 0x9100, 0xA000}, // Down
    {0x4D00, key_unknown, 0x7400, 0x9D00}, // Right
    {0x4B00, key_unknown, 0x7300, 0x9B00}, // Left
    {0x4700, key_unknown, 0x7700, 0x9700}, // Home
    {0x4F00, key_unknown, 0x7500, 0x9F00}, // End
    {0x4900, key_unknown, 0x8400, 0x9900}, // PgUp
    {0x5100, key_unknown, 0x7600, 0xA100}, // PgDn
    {0x5200, key_unknown, 0x9200, 0xA200}, // Ins
    {0x5300, key_unknown, 0x9300, 0xA300}, // Del
    {0x3B00, 0x5400, 0x5E00, 0x6800},      // F1 to F10
    {0x3C00, 0x5500, 0x5F00, 0x6900},      {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},      {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},      {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},      {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},      {0x8500, 0x8700, 0x8900, 0x8B00}, // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},                                        // F12
};

constexpr int up = 0x4800, down = 0x5000, right = 0x4D00, left = 0x4B00, home = 0x4700,
              end = 0x4F00, insert = 0x5200, del = 0x5300, page_up = 0x4900, page_down = 0x5100,
              shift_tab = 0x0F00;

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
int alt_key(char32_t c) {
    constexpr std::u32string_view rows[] = {U"qwertyuiop", U"asdfghjkl", U"zxcvbnm"};
    constexpr int first_codes[] = {0x10, 0x1E, 0x2C};
    c = ascii_lower(c);
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = rows[row].find(c);
        if (at != std::u32string_view::npos) return (first_codes[row] + static_cast<int>(at)) << 8;
    }
    if (c >= '1' && c <= '9') return (0x78 + static_cast<int>(c - '1')) << 8;
    if (c == '0') return 0x8100;
    return key_unknown;
}

// The key of a VT220-style "ESC [ n ~": the number of the key on that keyboard,
// with rxvt's Home 7 and End 8 besides.
int numbered_key(int n) {
    switch (n) {
    case 1:
    case 7:
        return home;
    case 2:
        return insert;
    case 3:
        return del;
    case 4:
    case 8:
        return end;
    case 5:
        return page_up;
    case 6:
        return page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return function_key(n - 11);
    case 23:
    case 24:
        return function_key(n - 12);
    default:
        return key_unknown;
    }
}

// The key named by the final letter of a cursor or SS3 sequence.
int lettered_key(char32_t final) {
    switch (final) {
    case 'A':
        return up;
    case 'B':
        return down;
    case 'C':
        return right;
    case 'D':
        return left;
    case 'H':
        return home;
    case 'F':
        return end;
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

Parameters parse_parameters(std::u32string_view digits) {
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
    for (char32_t c : digits) {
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

int csi_key(std::u32string_view parameters, char32_t final) {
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
        return shift_tab;
    default:
        return with_modifiers(lettered_key(final), modifiers_of(p));
    }
}

DecodedKey wait_or(int key, std::size_t used, bool more_may_come) {
    return more_may_come ? DecodedKey{0, 0} : DecodedKey{key, used};
}

// "ESC [ [ letter": the Linux console's F1 to F5.
DecodedKey linux_function_key(std::u32string_view input, bool more_may_come) {
    if (input.size() < 4) return wait_or(key_unknown, input.size(), more_may_come);
    const char32_t letter = input[3];
    return {letter >= 'A' && letter <= 'E' ? function_key(static_cast<int>(letter - 'A') + 1)
                                           : key_unknown,
            4};
}

// "ESC [", parameter bytes, intermediate bytes, one final byte. rxvt's '$'
// (an intermediate byte by the standard) ends its Shift sequences. A byte that
// cannot belong to a sequence ends a broken one before it.
DecodedKey csi_sequence(std::u32string_view input, bool more_may_come) {
    if (input.size() > 2 && input[2] == '[') return linux_function_key(input, more_may_come);
    std::size_t i = 2;
    while (i < input.size() && input[i] >= 0x30 && input[i] <= 0x3F) ++i;
    const std::size_t parameters_end = i;
    while (i < input.size() && input[i] >= 0x20 && input[i] <= 0x2F && input[i] != '$') ++i;
    if (i == input.size()) return wait_or(key_unknown, i, more_may_come);
    const char32_t final = input[i];
    if (final != '$' && (final < 0x40 || final > 0x7E)) return {key_unknown, i};
    if (parameters_end != i && final != '$') return {key_unknown, i + 1};
    return {csi_key(input.substr(2, parameters_end - 2), final), i + 1};
}

// The application keypad's keys: "ESC O j" to "ESC O y" and "ESC O X".
int keypad_key(char32_t final) {
    constexpr std::u32string_view characters = U"*+,-./0123456789";
    if (final >= 'j' && final <= 'y') return static_cast<int>(characters[final - 'j']);
    if (final == 'X') return '=';
    if (final == 'M') return 13;
    return -1;
}

// "ESC O" and one byte; some terminals put a modifier digit between.
DecodedKey ss3_sequence(std::u32string_view input, bool more_may_come) {
    std::size_t i = 2;
    while (i < input.size() && ((input[i] >= '0' && input[i] <= '9') || input[i] == ';')) ++i;
    if (i == input.size()) return wait_or(i == 2 ? alt_key('O') : key_unknown, i, more_may_come);
    const char32_t final = input[i];
    if (final < 0x40 || final > 0x7E) return {i == 2 ? alt_key('O') : key_unknown, i};
    if (final >= 'a' && final <= 'd') // rxvt: Control with an arrow
        return {with_modifiers(lettered_key(final - 'a' + 'A'), control), i + 1};
    const int keypad = keypad_key(final);
    if (keypad >= 0) return {keypad, i + 1};
    return {
        with_modifiers(lettered_key(final), modifiers_of(parse_parameters(input.substr(2, i - 2)))),
        i + 1};
}

// ESC and what follows it.
DecodedKey escape_sequence(std::u32string_view input, bool more_may_come) {
    if (input.size() == 1) return wait_or(27, 1, more_may_come);
    const char32_t second = input[1];
    if (second == '[') return csi_sequence(input, more_may_come);
    if (second == 'O') return ss3_sequence(input, more_may_come);
    if (second == escape) {
        // ESC before a sequence is Alt with its key; two ESCs alone are two.
        if (input.size() == 2) return wait_or(27, 1, more_may_come);
        if (input[2] != '[' && input[2] != 'O') return {27, 1};
        const DecodedKey rest = escape_sequence(input.substr(1), more_may_come);
        if (rest.used == 0) return rest;
        return {with_modifiers(rest.key, alt), rest.used + 1};
    }
    if (second >= 0x20 && second < 0x7F) return {alt_key(second), 2};
    return {key_unknown, 2}; // Alt with a control key or a character beyond ASCII
}

} // namespace

DecodedKey decode_key(std::u32string_view input, bool more_may_come) {
    if (input.empty()) return {0, 0};
    const char32_t first = input[0];
    if (first == escape) return escape_sequence(input, more_may_come);
    if (first == 0x7F) return {8, 1}; // the terminal's DEL byte is the Backspace key
    return {cp437_code_of(first), 1};
}

} // namespace platform
