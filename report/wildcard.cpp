#include "report/wildcard.h"

// Left to right with one restart point, the most recent star: on a mismatch the
// star takes one more answer character and the match goes on from there.
bool wildcard_match(const char* answer, const char* pattern) {
    auto s = reinterpret_cast<const unsigned char*>(answer);
    auto p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* restart_p = nullptr;
    const unsigned char* restart_s = nullptr;
    for (;;) {
        unsigned char c = *s++;
        if (c == 0) {
            while (*p == '*') ++p;
            return *p == 0;
        }
        const unsigned char* at = p;
        unsigned char k = *p++;
        if (k == '*') {
            while (*p == '*') at = p++;
            unsigned char next = *p;
            while (c != 0 && !chars_match(c, next)) c = *s++;
            if (c == 0) return next == 0;
            restart_p = at;
            restart_s = s;
            --s;
            continue;
        }
        if (chars_match(c, k)) continue;
        if (restart_p == nullptr) return false;
        p = restart_p;
        s = restart_s;
    }
}

void caret_to_space(char* word) {
    for (; *word != 0; ++word)
        if (*word == '^') *word = ' ';
}
