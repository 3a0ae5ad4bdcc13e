/*
 * Holds the shared line buffer and expands tabs in place.
 */
#include "engine/line_buffer.h"

#include <cstring>

char line_buffer[line_buffer_size];

void expand_tabs(char* text, int size) {
    int length = static_cast<int>(std::strlen(text));
    for (int k = 0; text[k] != 0; ++k) {
        if (text[k] != '\t') continue;
        // At k = 3 pad is 4: the tab becomes five blanks, up to column 8.
        int pad = 7 - k % 8;
        if (length + pad >= size) continue;
        std::memmove(text + k + pad, text + k, length - k + 1);
        std::memset(text + k, ' ', pad + 1);
        length += pad;
        k += pad;
    }
}
