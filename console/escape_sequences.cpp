/*
 * Runs a state machine over console output, one character at a time, and carries out the command
 * that closes each escape sequence. begin_escape_sequence opens a sequence and must come before
 * continue_escape_sequence, which gathers numbers into console.parameters and hands the closing
 * character to run_command. The progress is held in the shared console object between characters.
 * Commands change the position, attribute or scroll region there, or call the text output
 * functions.
 */
#include "console/escape_sequences.h"

#include "console/text_output.h"
#include "console/video.h"

#include <algorithm>
#include <array>

namespace {

constexpr int parameter_slots = 20;
constexpr int colour_codes = 50;

struct ColourChange {
    std::uint8_t and_mask, or_value;
};

// What each code of the colour sequence does to the attribute; codes not set
// here change nothing.
constexpr std::array<ColourChange, colour_codes> colour_changes = [] {
    std::array<ColourChange, colour_codes> table{};
    // Value-initialised entries are {0x00, 0x00}, which would clear the whole attribute; mask 0xFF
    // with value 0x00 keeps it.
    for (ColourChange& change : table) change = {0xFF, 0x00};
    table[0] = {0x00, 0x07}; // reset
    table[1] = {0xFF, 0x08}; // bright
    table[2] = {0xF7, 0x00}; // normal intensity
    table[4] = {0xF8, 0x01}; // underline: blue on a colour screen
    table[5] = {0xFF, 0x80}; // blink
    table[6] = {0xFF, 0x80};
    table[7] = {0xF8, 0x70}; // reverse
    table[8] = {0x00, 0x00}; // concealed
    // The sequence has red as 1 and blue as 4, the attribute the reverse, so bits 0 and 2 trade
    // places: code 31 gives 4, code 34 gives 1.
    constexpr std::uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        table[30 + i] = {0xF8, pc_colour[i]};
        table[40 + i] = {0x8F, static_cast<std::uint8_t>(pc_colour[i] << 4)};
    }
    return table;
}();

enum class Movement { plain, index, reverse_index };

bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

void next_parameter() {
    if (console.parameter_count < parameter_slots) ++console.parameter_count;
}

void set_digit(std::uint8_t digit, bool first) {
    if (console.parameter_count >= parameter_slots) return;
    std::uint8_t& slot = console.parameters[console.parameter_count];
    // The first digit replaces the preset 1, or ESC[5A would read as 15. Values are kept to eight
    // bits: 300 becomes 44.
    slot = static_cast<std::uint8_t>(first ? digit : slot * 10 + digit);
}

// Puts the output position at (column, row), stopped at the text area's edges;
// an index or reverse index that meets the bottom or top edge scrolls.
void move_to(int column, int row, Movement movement) {
    const TextArea area = text_area();
    // std::clamp needs an upper bound not below the lower one, hence the std::max.
    console.output.column =
        static_cast<std::uint8_t>(std::clamp(column, area.left, std::max(area.left, area.right)));
    if (row < area.top) {
        console.output.row = static_cast<std::uint8_t>(area.top);
        if (movement == Movement::reverse_index) reverse_new_line();
    } else if (row > area.bottom) {
        console.output.row = static_cast<std::uint8_t>(area.bottom);
        if (movement == Movement::index) new_line();
    } else {
        console.output.row = static_cast<std::uint8_t>(row);
    }
}

// Codes apply in order, each to the result of the one before: from attribute 0x07, ESC[1;31m gives
// 0x0F, then (0x0F & 0xF8) | 0x04 = 0x0C.
void apply_colours() {
    const int count = std::max<int>(console.parameter_count, 1);
    for (int i = 0; i < count; ++i) {
        const int code = console.parameters[i];
        if (code >= colour_codes) continue;
        console.attribute =
            (console.attribute & colour_changes[code].and_mask) | colour_changes[code].or_value;
    }
}

// Rows count from 1 at the window's top: with that at 0, ESC[5;20r sets rows 4 to 19. A region
// that is reversed or leaves the window is ignored and the old one stays.
void set_scroll_region(int first, int last) {
    if (first < 1 || last < 1) return;
    const int top = console.window.top + first - 1, bottom = console.window.top + last - 1;
    if (bottom > console.window.bottom || bottom < top) return;
    console.region_top = static_cast<std::uint8_t>(top);
    console.region_bottom = static_cast<std::uint8_t>(bottom);
}

void show_unknown(std::uint8_t final_character) {
    emit_glyph(0x1B);
    emit_glyph('[');
    emit_glyph(final_character);
}

void erase_display(std::uint8_t final_character) {
    // The count tells a missing parameter, since slot 0 is preset to 1 and would pass for an
    // unknown mode.
    const int mode = console.parameter_count == 0 ? 0 : console.parameters[0];
    if (mode == 0)
        erase_to_end_of_area();
    else if (mode == 2)
        clear_text_area();
    else
        show_unknown(final_character);
}

void run_command(std::uint8_t final_character, Movement movement = Movement::plain) {
    console.escape_state = 0;
    console.final_character = final_character;
    const int p1 = console.parameters[0], p2 = console.parameters[1];
    const int column = console.output.column, row = console.output.row;
    const TextWindow& window = console.window;
    // Tested before the switch folds lower case into upper, so R does not set the region but
    // reaches the default branch.
    if (final_character == 'r') return set_scroll_region(p1, p2);
    switch (final_character & ~0x20) {
    case 'M':
        return apply_colours();
    case 'A':
        return move_to(column, row - p1, movement);
    case 'B':
        return move_to(column, row + p1, movement);
    case 'C':
        return move_to(column + p1, row, movement);
    case 'D':
        return move_to(column - p1, row, movement);
    case 'S':
        console.saved_row = console.output.row;
        console.saved_column = console.output.column;
        return;
    case 'U':
        return move_to(console.saved_column, console.saved_row, movement);
    case 'J':
        return erase_display(final_character);
    case 'K':
        return erase_to_end_of_row();
    case 'H':
    case 'F':
        return move_to(window.left + p2 - 1, window.top + p1 - 1, movement);
    default:
        return show_unknown(final_character);
    }
}

// ESC D and ESC M: one line down or up, scrolling at the edge of the text area.
void run_line_move(std::uint8_t command, Movement movement) {
    console.parameters[0] = 1;
    console.parameter_count = 1;
    run_command(command, movement);
}

bool after_escape(std::uint8_t c) {
    if (c == '[') {
        console.escape_state |= bracket_received;
        return true;
    }
    if (c == 'D') {
        run_line_move('B', Movement::index);
        return true;
    }
    if (c == 'M') {
        run_line_move('A', Movement::reverse_index);
        return true;
    }
    emit_glyph(0x1B);
    // Cleared before returning false, so that the caller can handle the character as ordinary
    // output.
    console.escape_state = 0;
    return false;
}

} // namespace

void begin_escape_sequence() {
    console.escape_state |= escape_received;
    console.parameter_count = 0;
    console.parameters[0] = 1;
    console.parameters[1] = 1;
}

bool continue_escape_sequence(std::uint8_t c) {
    // bracket_received stays set while digits are read, so the innermost state must be tested
    // first.
    if (console.escape_state & reading_digits) {
        if (is_digit(c)) {
            set_digit(c - '0', false);
        } else if (c == ';') {
            next_parameter();
            console.escape_state &= ~reading_digits;
        } else {
            next_parameter();
            run_command(c);
        }
        return true;
    }
    if (console.escape_state & bracket_received) {
        if (c == ';') {
            // A separator without digits leaves the preset in its slot: ESC[;5H means row 1,
            // column 5.
            next_parameter();
        } else if (is_digit(c)) {
            set_digit(c - '0', true);
            console.escape_state |= reading_digits;
        } else {
            run_command(c);
        }
        return true;
    }
    return after_escape(c);
}
