// printf-style formatting into four rotating buffers.
#include "support/spr.h"

#include "support/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr int spr_buffer_count = 4;
constexpr int spr_buffer_size = 120;

char spr_buffers[spr_buffer_count][spr_buffer_size];
int spr_index = 0;

// The whole text of a format that did not fit, for the fatal report.
std::string format_whole(int length, const char* format, va_list arguments) {
    // One byte more than the text, for the NUL that vsnprintf writes; the resize below drops it
    // again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    (void)std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

const char* spr(const char* format, ...) {
    // Moves on before writing, so the results of the three calls before this one stay intact.
    spr_index = (spr_index + 1) % spr_buffer_count;
    char* buffer = spr_buffers[spr_index];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(buffer, spr_buffer_size, format, arguments);
    va_end(arguments);
    // vsnprintf returns the length of the whole text without its NUL: 119 characters still fit,
    // 120 do not.
    if (length >= spr_buffer_size) {
        // The first vsnprintf used the argument list up, so it must be started afresh.
        va_start(arguments, format);
        std::string text = format_whole(length, format, arguments);
        va_end(arguments);
        fatal_error("SPR OVERSIZE: \"%s\"", text.c_str());
    }
    // A negative length reports a formatting error; the caller then gets an empty text.
    if (length < 0) buffer[0] = '\0';
    return buffer;
}
