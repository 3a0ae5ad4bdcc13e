#include "widgets/line_editor.h"

#include <cstring>

#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/screen.h"
#include "support/spr.h"
#include "support/string_helpers.h"

KeyCode pending_key = 0;

namespace {

// The copy kept for Esc holds at most this many characters.
constexpr int longest_field = 80;

struct LineEditor {
    int column = 0, row = 0;
    int length = 0; // the field's width, size - 1
    char* text = nullptr;
    KeyCallback callback = nullptr;
    int cursor = 0;
    bool insert_mode = false;
    bool pass_through = false;
    bool done = false;
    char saved_text[longest_field + 1] = {};
    std::uint8_t saved_attribute = 0;
    CursorShape saved_shape = CursorShape::underline;
};

bool is_trailing_blank(char c) {
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x1A;
}

std::uint8_t editing_attribute() {
    return color_display ? 0x0F : 0x70;
}

void draw(const LineEditor& e, std::uint8_t attribute) {
    move_cursor(e.column, e.row);
    set_attribute(attribute);
    screen_printf("%s", spr("%-*s", e.length, e.text));
    const int shown = e.cursor < e.length ? e.cursor : e.length - 1;
    move_cursor(e.column + (shown > 0 ? shown : 0), e.row);
}

void start(LineEditor& e, int size) {
    e.saved_attribute = get_video_memory()[cell_at(e.row, e.column) + 1];
    copy_bounded(e.saved_text, e.text, longest_field + 1);
    // A text longer than the field is cut to it, so that the field always holds
    // exactly its width in characters.
    if (static_cast<int>(std::strlen(e.text)) > e.length) e.text[e.length] = '\0';
    pad_with_blanks(e.text, size);
    e.cursor = trimmed_length(e.text);
    e.saved_shape = get_cursor_shape();
    set_cursor_shape(CursorShape::underline);
}

void delete_at_cursor(LineEditor& e) {
    if (e.cursor >= e.length) return;
    std::memmove(e.text + e.cursor, e.text + e.cursor + 1, e.length - e.cursor - 1);
    e.text[e.length - 1] = ' ';
}

// Insert mode moves the kept characters one place right, into the first
// trailing blank; a field without one takes nothing.
void insert_character(LineEditor& e, char c) {
    const int kept = trimmed_length(e.text);
    if (kept >= e.length || e.cursor >= e.length) return;
    if (e.cursor < kept) std::memmove(e.text + e.cursor + 1, e.text + e.cursor, kept - e.cursor);
    e.text[e.cursor++] = c;
}

void overwrite_character(LineEditor& e, char c) {
    if (e.cursor < e.length) e.text[e.cursor++] = c;
}

// A key the editor does not handle itself: the callback decides whether its
// character goes into the text, and may end the field.
void typed_character(LineEditor& e) {
    const int origin_column = window_origin_column();
    const int origin_row = window_origin_row();
    if (e.callback(pending_key, e.text)) {
        const char c = static_cast<char>(pending_key & 0xFF);
        if (e.insert_mode && !e.pass_through)
            insert_character(e, c);
        else
            overwrite_character(e, c);
    }
    set_window_origin(origin_column, origin_row);
    if (pending_key == key_enter) e.done = true;
    e.pass_through = false;
}

// Right writes the character under the cursor over itself.
void move_right(LineEditor& e) {
    if (e.cursor >= e.length - 1) return;
    e.pass_through = true;
    pending_key = static_cast<unsigned char>(e.text[e.cursor]);
    typed_character(e);
}

void toggle_insert(LineEditor& e) {
    e.insert_mode = !e.insert_mode;
    set_cursor_shape(e.insert_mode ? CursorShape::half_block : CursorShape::underline);
}

// Acts on pending_key; false when Esc ends the field.
bool handle_key(LineEditor& e) {
    switch (pending_key) {
    case key_backspace:
        if (e.cursor > 0) {
            --e.cursor;
            delete_at_cursor(e);
        }
        break;
    case key_delete:
        delete_at_cursor(e);
        break;
    case key_left:
        if (e.cursor > 0) --e.cursor;
        break;
    case key_right:
        move_right(e);
        break;
    case key_home:
        e.cursor = 0;
        break;
    case key_end:
        e.cursor = trimmed_length(e.text);
        break;
    case key_insert:
        toggle_insert(e);
        break;
    case key_enter:
        e.done = true;
        break;
    case key_escape:
        return false;
    case key_tab:
    case key_shift_tab:
    case key_up:
    case key_down:
        break;
    default:
        typed_character(e);
    }
    return true;
}

int finish(LineEditor& e, bool keep) {
    if (!keep) std::strcpy(e.text, e.saved_text);
    draw(e, e.saved_attribute);
    if (keep) trim_trailing(e.text);
    set_cursor_shape(e.saved_shape);
    return keep ? 1 : 0;
}

} // namespace

void reset_line_editor() {
    pending_key = 0;
}

int trimmed_length(const char* text) {
    int n = static_cast<int>(std::strlen(text));
    while (n > 0 && is_trailing_blank(text[n - 1])) --n;
    return n;
}

int trim_trailing(char* text) {
    const int length = static_cast<int>(std::strlen(text));
    const int kept = trimmed_length(text);
    text[kept] = '\0';
    return length - kept;
}

int line_edit(std::int16_t column, std::int16_t row, std::int16_t size, char* text,
              KeyCallback callback) {
    LineEditor e;
    e.column = column;
    e.row = row;
    e.length = size - 1;
    e.text = text;
    e.callback = callback;
    start(e, size);
    for (;;) {
        draw(e, editing_attribute());
        if (e.done) return finish(e, true);
        pending_key = read_key();
        if (!handle_key(e)) return finish(e, false);
    }
}
