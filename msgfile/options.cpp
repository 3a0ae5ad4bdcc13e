// Options kept in message files, and the colour or monochrome choice at start-up.
#include "msgfile/options.h"

#include "console/video.h"
#include "msgfile/message_file.h"
#include "platform/screen.h"
#include "support/file_search.h"

#include <cstring>

namespace {

// Bytes 9 to 13 are the tab and line-end controls. Where char is signed, bytes from 128 up are
// negative and count as part of a word.
bool is_whitespace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

} // namespace

int option_index(std::int16_t n, std::initializer_list<const char*> keywords) {
    // strcmp is exact: case counts, and whitespace left after the last word prevents a match and
    // leads to 0.
    const char* value = last_word(read_message(n));
    int position = 1;
    for (const char* keyword : keywords) {
        if (std::strcmp(value, keyword) == 0) return position;
        ++position;
    }
    return 0;
}

const char* last_word(const char* text) {
    std::size_t length = std::strlen(text);
    if (length == 0) return text;
    // In "USE AUTO" p starts at index 7 and stops on the blank at 3, so the word begins at 4.
    const char* p = text + length - 1;
    while (p > text && is_whitespace(*p)) --p;
    if (is_whitespace(*p)) return text; // whitespace only
    while (p > text && !is_whitespace(*p)) --p;
    return is_whitespace(*p) ? p + 1 : text;
}

void choose_display() {
    FindRecord record;
    if (!fnd1st(record, "bbskrel.mcv", 0)) {
        display_from_video_mode();
        return;
    }
    reserve_message_buffer(100);
    MessageFile* host = inimsg("bbskrel.mcv");
    // The keyword's position is itself the setting: COLOR gives 1, AUTO gives 2 until the next
    // line replaces it, and anything else gives 0, monochrome.
    color_display = static_cast<std::int16_t>(option_index(1, {"COLOR", "AUTO"}));
    if (color_display == 2) display_from_video_mode();
    close_message_file(host);
    pop_message_file();
}

// Video mode 7 is the monochrome adapter; the mode is asked for once.
void display_from_video_mode() {
    static int video_mode = -1;
    if (video_mode < 0) video_mode = platform::video_mode();
    color_display = video_mode == 7 ? 0 : 1;
}
