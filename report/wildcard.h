// Answer patterns: "*" any run of characters, "@" any one character, every other
// character itself without regard to ASCII letter case.
#pragma once

// ASCII letters A to Z folded to lower case; every other byte unchanged.
inline unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// True when the pattern character matches the answer character.
inline bool chars_match(unsigned char a, unsigned char k) {
    return k == '@' || ascii_lower(a) == ascii_lower(k);
}

// True when the pattern matches the whole answer ("*" and "@" in the answer are
// ordinary characters).
bool wildcard_match(const char* answer, const char* pattern);

// Every "^" of a template word becomes a blank.
void caret_to_space(char* word);
