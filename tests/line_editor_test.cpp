/*
 * Runs the one-line text field, line_edit, on keys queued beforehand, then checks its result, the
 * caller's buffer, the screen cursor and the bytes in video memory. The field asks a callback
 * about typed keys, and several tests use that callback as a probe, since it runs while the field
 * is still on screen and can record its attribute or cursor shape in a global. Keys, screen,
 * window origin and display mode are global too, so SetUp resets most of them before each test.
 * The last test feeds the field from the key decoder instead of a hand-written key list.
 */
#include "widgets/line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/video.h"
#include "console/windows.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "support/screen_text.h"

namespace {

constexpr int field_column = 6, field_row = 21;
constexpr std::uint8_t field_attr = 0x2F;

int callback_calls = 0;

// Accepts printable ASCII, as the template editor does.
std::uint16_t printable_only(KeyCode key, char*) {
    // Counts rejected keys as well as accepted ones, so a test can tell that a key was offered
    // even when the text did not change.
    ++callback_calls;
    return key >= 32 && key <= 126;
}

// F1 ends the field the way the template editor's PgDn does.
std::uint16_t f1_ends_field(KeyCode key, char* text) {
    if (key == key_f1) {
        // The field ends through pending_key, not through the return value: 0 only keeps F1 itself
        // from being typed.
        pending_key = key_enter;
        return 0;
    }
    return printable_only(key, text);
}

// Points at a cell's two bytes, the character at [0] and the attribute at [1]. It takes the column
// first, while cell_at takes the row first.
std::uint8_t* cell(int column, int row) {
    return get_video_memory() + cell_at(row, column);
}

class LineEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::clear_queued_keys();
        // Zero differs from the blank that the field pads with, so a cell the field never wrote
        // can be told from one it cleared.
        std::memset(get_video_memory(), 0, screen_bytes);
        for (int c = 0; c < screen_columns; ++c) cell(c, field_row)[1] = field_attr;
        set_window_origin(0, 0);
        callback_calls = 0;
    }

    // All keys are queued before the field starts, so the list has to contain the one that ends
    // it. Keys after that one stay in the queue until SetUp clears them. The size includes the
    // terminating zero: 9 gives eight cells.
    int edit(char* buffer, int size, const std::vector<KeyCode>& keys,
             KeyCallback callback = printable_only) {
        for (KeyCode k : keys) platform::queue_key(k);
        return line_edit(field_column, field_row, static_cast<std::int16_t>(size), buffer,
                         callback);
    }
};

struct EditCase {
    const char* name;
    const char* text;
    std::vector<KeyCode> keys;
    int result;
    const char* expected;
    int cursor; // column of the screen cursor after the edit, relative to the field
};

// A field of size 9: eight cells.
TEST_F(LineEditorTest, KeysEditTheText) {
    constexpr KeyCode R = key_right;
    // The cursor starts after the last character that is not trailing blank: in "abc  " it starts
    // at 3, and typing x moves it to 4. A full field has its position one past the last cell, but
    // the screen cursor stays on that cell: "abcdefg" plus h fills column 7, i is dropped, and the
    // cursor shows at 7. Escape puts back the text but not the cursor, so "abc" edited to "abxy"
    // comes back as "abc" with the cursor at 4.
    const EditCase cases[] = {
        {"enter keeps the text", "abc", {key_enter}, 1, "abc", 3},
        {"typing appends at the end", "abc", {'d', key_enter}, 1, "abcd", 4},
        {"escape restores", "abc", {key_backspace, 'x', 'y', key_escape}, 0, "abc", 4},
        {"escape keeps trailing blanks", "abc  ", {'x', key_escape}, 0, "abc  ", 4},
        {"home then overwrite", "abcdef", {key_home, 'X', key_enter}, 1, "Xbcdef", 1},
        {"home then insert", "abcdef", {key_home, key_insert, 'X', key_enter}, 1, "Xabcdef", 1},
        {"insert in a full field takes nothing",
         "abcdefgh",
         {key_home, key_insert, 'X', key_enter},
         1,
         "abcdefgh",
         0},
        {"delete makes space for insert",
         "abcdefgh",
         {key_home, key_delete, key_insert, 'X', key_enter},
         1,
         "Xbcdefgh",
         1},
        {"insert toggled off overwrites",
         "abc",
         {key_home, key_insert, key_insert, 'X', key_enter},
         1,
         "Xbc",
         1},
        {"backspace at the start", "abc", {key_home, key_backspace, key_enter}, 1, "abc", 0},
        {"backspace at 5 removes index 4",
         "abcdefg",
         {key_home, R, R, R, R, R, key_backspace, key_enter},
         1,
         "abcdfg",
         4},
        {"backspace at the end", "abc", {key_backspace, key_enter}, 1, "ab", 2},
        {"delete in the middle", "abcd", {key_home, R, key_delete, key_enter}, 1, "acd", 1},
        {"delete at the end", "abc", {key_delete, key_enter}, 1, "abc", 3},
        {"left then overwrite", "abc", {key_left, 'X', key_enter}, 1, "abX", 3},
        {"left at the start", "abc", {key_home, key_left, 'X', key_enter}, 1, "Xbc", 1},
        {"right passes a character", "abc", {key_home, R, 'X', key_enter}, 1, "aXc", 2},
        {"right stops at the last cell",
         "abcdefgh",
         {key_home, R, R, R, R, R, R, R, R, R, 'X', key_enter},
         1,
         "abcdefgX",
         7},
        {"right over a rejected character stays",
         "\x82"
         "bc",
         {key_home, R, 'X', key_enter},
         1,
         "Xbc",
         1},
        {"end goes after the last character",
         "ab  cd",
         {key_home, key_end, 'X', key_enter},
         1,
         "ab  cdX",
         7},
        {"overwrite at the last cell, then full",
         "abcdefg",
         {'h', 'i', key_enter},
         1,
         "abcdefgh",
         7},
        {"insert with the cursor past the field",
         "abcdefg",
         {' ', key_insert, 'X', key_enter},
         1,
         "abcdefg",
         7},
        {"tab, shift-tab, up and down are ignored",
         "abc",
         {key_tab, key_shift_tab, key_up, key_down, key_enter},
         1,
         "abc",
         3},
        {"rejected characters are not typed", "abc", {0x82, key_f1, key_enter}, 1, "abc", 3},
        {"trailing tabs and ctrl-z come off", "ab\t\x1a", {key_enter}, 1, "ab", 2},
        {"blanks typed inside stay", "ab", {' ', ' ', 'c', key_enter}, 1, "ab  c", 5},
    };
    for (const EditCase& c : cases) {
        // The cases share one fixture object, so without this call the screen and any unread keys
        // would carry over from one case to the next.
        SetUp();
        char buffer[9] = {};
        std::strcpy(buffer, c.text);
        const int result = edit(buffer, 9, c.keys);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_STREQ(buffer, c.expected) << c.name << "\n" << screen_text_row(field_row);
        EXPECT_EQ(platform::cursor_column() - field_column, c.cursor) << c.name;
        EXPECT_EQ(platform::cursor_row(), field_row) << c.name;
    }
}

// The cursor starts past the eighth cell, so neither letter can be stored, yet both must reach the
// callback: one that ends the field, as f1_ends_field does, has to work in a full field too.
TEST_F(LineEditorTest, TheCallbackIsAskedEvenWhenTheFieldIsFull) {
    char buffer[9] = "abcdefgh";
    edit(buffer, 9, {'x', 'y', key_enter});
    EXPECT_EQ(callback_calls, 2);
    EXPECT_STREQ(buffer, "abcdefgh");
}

TEST_F(LineEditorTest, CallbackSettingEnterEndsTheFieldWithoutTypingACharacter) {
    char buffer[9] = "abc";
    EXPECT_EQ(edit(buffer, 9, {'d', key_f1, 'e', key_enter}, f1_ends_field), 1);
    EXPECT_STREQ(buffer, "abcd");
    // Shows that the field stopped reading at F1. The Enter queued behind this key is left for the
    // next SetUp to clear.
    EXPECT_EQ(platform::wait_key(), 'e') << "keys after the end stay unread";
}

TEST_F(LineEditorTest, ShowsTheFieldPaddedAndPutsBackTheAttributeUnderIt) {
    char buffer[69] = "abc";
    edit(buffer, 69, {key_enter});
    const std::string row = screen_text_row(field_row);
    // A buffer of 69 gives 68 cells: three letters and 65 blanks of padding.
    EXPECT_EQ(row.substr(field_column, 68), "abc" + std::string(65, ' '));
    for (int c = field_column; c < field_column + 68; ++c)
        EXPECT_EQ(cell(c, field_row)[1], field_attr) << c;
    EXPECT_EQ(cell(field_column + 68, field_row)[0], 0) << "nothing beyond the field";
}

std::uint8_t attribute_seen = 0;

std::uint16_t remember_attribute(KeyCode, char*) {
    // Has to be read during the edit, because the field puts the old attribute back when it ends.
    attribute_seen = cell(field_column, field_row)[1];
    return 0;
}

TEST_F(LineEditorTest, EditsInTheHighlightAttribute) {
    struct {
        std::int16_t color;
        std::uint8_t attribute;
    } const cases[] = {{1, 0x0F}, {0, 0x70}};
    for (auto c : cases) {
        SetUp();
        // SetUp does not touch this global, so the test sets it to 1 again at the end, or later
        // tests would run with the last case's 0.
        color_display = c.color;
        char buffer[9] = "abc";
        edit(buffer, 9, {'x', key_enter}, remember_attribute);
        EXPECT_EQ(attribute_seen, c.attribute) << c.color;
    }
    color_display = 1;
}

// Stands for a callback that draws in a window of its own and leaves the origin there; the caller
// of line_edit must still find the origin it had set.
std::uint16_t move_origin(KeyCode, char*) {
    set_window_origin(13, 2);
    return 1;
}

TEST_F(LineEditorTest, KeepsTheWindowOriginAcrossTheCallback) {
    set_window_origin(4, 19);
    char buffer[9] = "";
    edit(buffer, 9, {'a', key_enter}, move_origin);
    EXPECT_EQ(window_origin_column(), 4);
    EXPECT_EQ(window_origin_row(), 19);
}

CursorShape shape_seen = CursorShape::hidden;

std::uint16_t remember_shape(KeyCode, char*) {
    shape_seen = get_cursor_shape();
    return 1;
}

TEST_F(LineEditorTest, InsertShowsTheHalfBlockAndTheShapeComesBackAfterwards) {
    set_cursor_shape(CursorShape::hidden);
    char buffer[9] = "";
    // The callback overwrites shape_seen at each key, so what remains is the shape at b, after
    // Insert was pressed.
    edit(buffer, 9, {'a', key_insert, 'b', key_enter}, remember_shape);
    EXPECT_EQ(shape_seen, CursorShape::half_block);
    EXPECT_EQ(get_cursor_shape(), CursorShape::hidden);
    // Insert mode does not outlast a field: this edit starts with the underline again. It ends
    // with Escape, so the shape is shown to come back on both ways out.
    edit(buffer, 9, {'c', key_escape}, remember_shape);
    EXPECT_EQ(shape_seen, CursorShape::underline);
    EXPECT_EQ(get_cursor_shape(), CursorShape::hidden);
}

TEST_F(LineEditorTest, TrimmedLengthAndTrimTrailing) {
    struct {
        const char* text;
        int length;
    } const cases[] = {{"", 0}, {"abc", 3}, {"a b \t\r\n\v\f\x1a", 3}, {"   ", 0}, {" x", 2}};
    for (auto c : cases) {
        EXPECT_EQ(trimmed_length(c.text), c.length) << c.text;
        std::string copy = c.text;
        // trim_trailing returns how many characters it removed, 10 - 3 = 7 for the second long
        // text. It shortens the text in place by a terminating zero, which leaves copy.size() at
        // the old length; hence strlen in the next check.
        EXPECT_EQ(trim_trailing(copy.data()), static_cast<int>(copy.size()) - c.length);
        EXPECT_EQ(std::strlen(copy.c_str()), static_cast<std::size_t>(c.length));
    }
}

// The keys of what a terminal sends, decoded as the program decodes them.
std::vector<KeyCode> keys_sent(std::string_view bytes) {
    // One state serves all the bytes, because the decoder remembers in it that a paste has begun
    // until the end mark arrives.
    platform::DecoderState state;
    std::vector<KeyCode> keys;
    while (!bytes.empty()) {
        auto decoded = platform::decode_key(bytes, false, state);
        // Paste marks and dropped bytes give no_key but still use up input, so they are skipped
        // here while the loop moves on.
        if (decoded.key != platform::no_key) keys.push_back(static_cast<KeyCode>(decoded.key));
        bytes.remove_prefix(decoded.used);
    }
    return keys;
}

// A paste types its printable characters and nothing else: its line breaks do
// not end the field, and a paste longer than the field fills it in either mode.
TEST_F(LineEditorTest, APasteFillsTheFieldAsFarAsItAllows) {
    const std::string line(70, 'p');
    const std::string paste = "\x1b[200~ab\r\ncd\x1b\te\xe2\x80\x99" + line + "\x1b[201~";
    for (bool insert : {false, true}) {
        char text[69] = "xyz";
        std::vector<KeyCode> keys = {key_home};
        if (insert) keys.push_back(key_insert);
        for (KeyCode k : keys_sent(paste)) keys.push_back(k);
        keys.push_back(key_enter);
        EXPECT_EQ(edit(text, 69, keys), 1);
        // The paste types 75 characters, abcde and 70 times p, into 68 cells. Overwriting replaces
        // xyz and stops after 5 + 63. Inserting pushes xyz to the right until it reaches the last
        // cell, so only 5 + 60 fit before its 3 letters; none of the old text is pushed out.
        const std::string expected =
            insert ? "abcde" + line.substr(0, 60) + "xyz" : "abcde" + line.substr(0, 63);
        EXPECT_EQ(std::string(text), expected) << (insert ? "insert" : "overwrite");
    }
}

} // namespace
