// Answer patterns: "*" any run of characters, "@" any one character, every other
// character itself without regard to ASCII letter case.
#pragma once

#include "platform/letter_case.h"

// True when the pattern character matches the answer character.
inline bool chars_match(unsigned char a, unsigned char k) {
    return k == '@' || ascii_lower(a) == ascii_lower(k);
}

// True when the pattern matches the whole answer ("*" and "@" in the answer are
// ordinary characters).
bool wildcard_match(const char* answer, const char* pattern);

// Every "^" of a template word becomes a blank.
void caret_to_space(char* word);
