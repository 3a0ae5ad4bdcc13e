// Letter case as the program ignores it: the ASCII letters A to Z pair with a to
// z, and every other byte or key code stands for itself. Names of files, answers
// and patterns, template words and the selection menu's typed keys all compare
// through this one fold; the answer tables fold eight bytes at a time with
// fold_word (engine/word_bytes.h), which its test checks against this.
#pragma once

// The character with A to Z turned into a to z; the type stays the caller's
// (char, unsigned char, int key codes, char32_t).
template <typename Character> constexpr Character ascii_lower(Character c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Character>(c + ('a' - 'A')) : c;
}
