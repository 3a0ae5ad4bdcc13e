// Small operations on NUL-terminated byte strings; only ASCII letters fold.
#include "support/string_helpers.h"

#include <cstring>

#include "platform/letter_case.h"

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool equals_ignoring_case(const char* a, const char* b) {
    for (; *a; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    }
    return *b == '\0';
}

bool starts_with_ignoring_case(const char* prefix, const char* text) {
    for (; *prefix; ++prefix, ++text) {
        if (ascii_lower(*prefix) != ascii_lower(*text)) return false;
    }
    return true;
}

const char* skip_blanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

// An ESC [ sequence ends at its first letter and disappears whole; a second "["
// abandons it, and a sequence still open at the end of the text stays.
void strip_ansi_sequences(char* text) {
    char* p = text;
    char* sequence_start = nullptr;
    while (*p) {
        if (!sequence_start) {
            if (p[0] == '\x1b' && p[1] == '[') {
                sequence_start = p;
                p += 2;
            } else {
                ++p;
            }
        } else if (is_letter(*p)) {
            std::memmove(sequence_start, p + 1, std::strlen(p + 1) + 1);
            p = sequence_start;
            sequence_start = nullptr;
        } else {
            if (*p == '[') sequence_start = nullptr;
            ++p;
        }
    }
}

void copy_bounded(char* destination, const char* source, std::int16_t size) {
    if (size <= 0) return;
    int i = 0;
    for (; i < size - 1 && source[i]; ++i) destination[i] = source[i];
    for (; i < size; ++i) destination[i] = '\0';
}
