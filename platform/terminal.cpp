#include "platform/terminal.h"

#include "platform/cp437.h"
#include "platform/glyph_fallbacks.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"

#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string_view>

namespace platform::terminal {
namespace {

SCREEN* curses_screen = nullptr;
bool started = false;
Palette palette = Palette::mono;
bool too_small = false;
long long last_draw_ns = 0;
bool has_alternate_screen = true;
int shown_style = -1;
int visibility = -1; // as last given to curs_set

// Sequences sent beside ncurses' own output, ready before they are needed so
// that a signal handler can send them: DECSCUSR (where the terminal
// description has it) for the terminal's own cursor, the block of insert mode
// and the underline; bracketed paste on and off.
struct ControlString {
    char text[32];
};
ControlString cursor_styles[3] = {}; // own, block, underline; empty where not available
constexpr const char* paste_on = "\x1b[?2004h";
constexpr const char* paste_off = "\x1b[?2004l";
bool paste_mode_sent = false;

// What a cell of each byte shows: its glyph and, for line drawing, the
// alternate character set.
struct Glyph {
    wchar_t character;
    attr_t attributes;
};
std::array<Glyph, 256> glyphs{};

// Lines for standard error once the terminal is given back, and the reason
// it could not be taken over.
char notes[512] = "";
char reason[256] = "";

constexpr long long draw_interval_ns = 40'000'000; // at most 25 frames a second

// The smallest terminal that shows the program: no screen of it draws on the
// 25th row, so 24 rows are enough.
constexpr int least_rows = 24;

// Bytes read but not yet decoded into keys, and how to decode them.
KeyInput key_input;

constexpr const char* fallback_terminals[] = {"xterm-256color", "xterm"};

// The coarse clock (a few milliseconds fine) is read without asking the system.
long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void add_note(const char* text) {
    std::strncat(notes, text, sizeof notes - std::strlen(notes) - 1);
}

// A string capability of the terminal description, or nullptr.
const char* capability(const char* name) {
    const char* value = tigetstr(name);
    // ncurses answers -1 for a name that is not a string capability.
    return value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1 ? nullptr : value;
}

// Writes a sequence straight to the terminal, after whatever ncurses has sent.
void send(const char* sequence) {
    std::size_t left = std::strlen(sequence);
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, sequence, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        sequence += written;
        left -= static_cast<std::size_t>(written);
    }
}

// A terminal that cannot place its cursor cannot show a screen; its
// description is let go again.
bool can_address_cursor(SCREEN* screen) {
    if (capability("cup") != nullptr) return true;
    endwin();
    delscreen(screen);
    return false;
}

// TERM's description, else a built-in xterm one: most emulators whose
// description is missing (kitty, alacritty, foot, wezterm, st) speak xterm.
SCREEN* open_terminal() {
    const char* term = std::getenv("TERM");
    const char* shown = term != nullptr && *term != '\0' ? term : "(unset)";
    if (term != nullptr && std::strcmp(term, "dumb") == 0) {
        std::snprintf(reason, sizeof reason, "qorplrpt: TERM=dumb cannot show the menu.\n");
        return nullptr;
    }
    if (term != nullptr && *term != '\0')
        if (SCREEN* screen = newterm(term, stdout, stdin)) {
            if (can_address_cursor(screen)) return screen;
            std::snprintf(reason, sizeof reason,
                          "qorplrpt: TERM=%.100s cannot move the cursor: no menu.\n", term);
            return nullptr;
        }
    for (const char* name : fallback_terminals)
        if (SCREEN* screen = newterm(name, stdout, stdin)) {
            std::snprintf(notes, sizeof notes,
                          "qorplrpt: no terminal description for TERM=%s; %s was used.\n", shown,
                          name);
            return screen;
        }
    std::snprintf(reason, sizeof reason,
                  "qorplrpt: no terminal description for TERM=%s, nor for xterm: no menu.\n",
                  shown);
    return nullptr;
}

bool fits() {
    return LINES >= least_rows && COLS >= screen_columns;
}

Palette choose_palette() {
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color != nullptr && *no_color != '\0') || !has_colors()) return Palette::mono;
    if (start_color() == ERR) return Palette::mono;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) return Palette::sixteen;
    if (COLORS >= 8 && COLOR_PAIRS >= 64) return Palette::eight;
    return Palette::mono;
}

void define_pairs() {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    const int foregrounds = palette == Palette::sixteen ? 16 : 8;
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < foregrounds; ++foreground) {
            const int pair = colour_pair(foreground, background, palette);
            if (pair != 0)
                init_pair(static_cast<short>(pair), static_cast<short>(curses_colour(foreground)),
                          static_cast<short>(curses_colour(background)));
        }
}

// In a UTF-8 locale every byte shows its own glyph; otherwise frames, blocks
// and arrows come from the line-drawing set (ncurses puts ASCII where the
// terminal lacks one), glyphs the locale can encode stay, the rest stand in.
void choose_glyphs() {
    const bool utf8 = locale_is_utf8();
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cp437_glyphs[byte];
        const char letter = line_drawing_letter(static_cast<std::uint8_t>(byte));
        const bool plain = utf8 || (glyph >= 0x20 && glyph < 0x7F);
        if (!plain && letter != 0)
            glyphs[byte] = {static_cast<wchar_t>(letter), A_ALTCHARSET};
        else if (plain || locale_encodes(glyph))
            glyphs[byte] = {static_cast<wchar_t>(glyph), A_NORMAL};
        else
            glyphs[byte] = {static_cast<wchar_t>(cp437_ascii_stand_ins[byte]), A_NORMAL};
    }
}

void draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    const Look look = look_of(attribute, palette);
    const Glyph& glyph = glyphs[look.concealed ? ' ' : character];
    attr_t attributes = glyph.attributes;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    if (look.underline) attributes |= A_UNDERLINE;
    const wchar_t text[2] = {glyph.character, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, static_cast<short>(look.pair), nullptr);
    mvadd_wch(row, column, &cell);
}

void prepare_control_strings() {
    const char* style = capability("Ss");
    const int codes[3] = {0, 2, 4}; // DECSCUSR: the terminal's own, block, underline
    for (int i = 0; i < 3; ++i) cursor_styles[i].text[0] = '\0';
    if (style == nullptr) return;
    for (int i = 0; i < 3; ++i)
        std::snprintf(cursor_styles[i].text, sizeof cursor_styles[i].text, "%s",
                      tiparm(style, codes[i]));
}

void set_visibility(int wanted) {
    if (visibility != wanted) curs_set(wanted);
    visibility = wanted;
}

// The underline cursor, or the half block of insert mode as a block (DECSCUSR
// has no half block). Without DECSCUSR the larger cursor is cvvis; cvvis does
// not always undo civis (tmux, screen), so a hidden cursor is shown with
// cnorm first.
void show_cursor(int shape) {
    const bool very_visible = shape == 2 && cursor_styles[1].text[0] == '\0';
    if (!very_visible || visibility == 0) set_visibility(1);
    if (very_visible) set_visibility(2);
}

// Sends the cursor's style after the frame it belongs to, when it changed.
void send_cursor_style(int shape) {
    if (shape == shown_style) return;
    shown_style = shape;
    send(cursor_styles[shape == 2 ? 1 : 2].text);
}

// Places and shows the cursor; its shape, or 0 when hidden.
int place_cursor(int rows) {
    const int row = cursor_row(), column = cursor_column();
    const bool hidden = (cursor_start_line() & 0x20) != 0 || row < 0 || row >= rows || column < 0 ||
                        column >= screen_columns;
    if (hidden) {
        set_visibility(0);
        return 0;
    }
    const int shape = cursor_end_line() - cursor_start_line() >= 2 ? 2 : 1;
    move(row, column);
    show_cursor(shape);
    return shape;
}

// The notice, its words wrapped to the terminal's width.
void draw_too_small_notice() {
    erase();
    set_visibility(0);
    const std::string_view text = "Terminal too small: 80x24 needed (ESC quits)";
    const std::size_t width = std::max(COLS, 1);
    std::size_t at = 0;
    for (int row = 0; row < LINES && at < text.size(); ++row) {
        std::size_t length = std::min(width, text.size() - at);
        if (at + length < text.size()) {
            const std::size_t blank = text.substr(at, length + 1).rfind(' ');
            if (blank != std::string_view::npos && blank > 0) length = blank;
        }
        mvaddnstr(row, 0, text.data() + at, static_cast<int>(length));
        at += length;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    refresh();
}

// One byte from the terminal, bytes as they come (keypad off, no decoding by
// ncurses), for the key decoder; a resize redraws and goes on waiting. An
// error while waiting for ever is the terminal gone away.
int read_terminal_byte(int timeout_ms) {
    for (;;) {
        timeout(timeout_ms);
        errno = 0;
        const int input = getch();
        if (input == ERR) {
            if (errno == EINTR) continue;
            return timeout_ms < 0 ? byte_gone : byte_timeout;
        }
        if (input == KEY_RESIZE) draw();
        if (input >= 0 && input <= 0xFF) return input;
    }
}

// The locale's characters as the decoder reads them: UTF-8, or one byte each.
ByteCharset locale_charset() {
    ByteCharset charset;
    charset.utf8 = locale_is_utf8();
    if (charset.utf8) return charset;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::wint_t c = std::btowc(byte);
        charset.high[byte - 0x80] = c == WEOF ? 0 : static_cast<char32_t>(c);
    }
    return charset;
}

// Turns on the modes the keys rely on (bracketed paste) once the screen is up.
void enter_input_modes() {
    if (paste_mode_sent) return;
    send(paste_on);
    paste_mode_sent = true;
}

// Gives the terminal back: the cursor's own shape, paste mode off, a cleared
// screen where there is no alternate screen to leave, the modes of the shell.
void give_back() {
    if (shown_style >= 0) send(cursor_styles[0].text);
    shown_style = -1;
    if (paste_mode_sent) send(paste_off);
    paste_mode_sent = false;
    if (!has_alternate_screen) {
        clear();
        refresh();
    }
    endwin();
    visibility = -1;
}

void note_too_small() {
    char note[128];
    std::snprintf(note, sizeof note,
                  "qorplrpt: the terminal is %dx%d, smaller than the 80x24 needed.\n", COLS, LINES);
    add_note(note);
}

} // namespace

bool start() {
    if (started || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    std::setlocale(LC_CTYPE, "");
    curses_screen = open_terminal();
    if (curses_screen == nullptr) return false;
    started = true;
    // The keys are decoded from the bytes as read (keypad stays off), so
    // that every spelling of a key is known whatever the description says.
    raw();
    noecho();
    nonl();
    has_alternate_screen = capability("smcup") != nullptr;
    prepare_control_strings();
    key_input.state.charset = locale_charset();
    key_input.escape_wait_ms = escape_wait_from(std::getenv("ESCDELAY"));
    choose_glyphs();
    palette = choose_palette();
    if (palette != Palette::mono) define_pairs();
    return true;
}

bool active() {
    return started;
}

const char* unusable_reason() {
    return reason[0] != '\0' ? reason : nullptr;
}

bool monochrome() {
    return palette == Palette::mono;
}

void draw() {
    if (!started) return;
    last_draw_ns = now_ns();
    too_small = !fits();
    if (too_small) {
        draw_too_small_notice();
        return;
    }
    // A larger terminal shows the screen in its top-left corner, where the
    // terminal's own lines start: nothing moves when it is resized.
    const int rows = std::min(LINES, screen_rows);
    const std::uint8_t* cells = video_cells();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < screen_columns; ++column) {
            const std::uint8_t* cell = cells + cell_at(row, column);
            draw_cell(row, column, cell[0], cell[1]);
        }
    const int shape = place_cursor(rows);
    refresh();
    if (shape != 0) send_cursor_style(shape);
    enter_input_modes();
}

void draw_if_due() {
    // Changes come by the million in a report run: the clock is looked at for
    // every 64th only.
    static unsigned changes = 0;
    if (++changes % 64 != 0) return;
    if (now_ns() - last_draw_ns >= draw_interval_ns) draw();
}

void beep() {
    ::beep();
}

void sleep_ms(int milliseconds) {
    napms(milliseconds);
}

int read_key() {
    draw();
    for (;;) {
        const int key = next_key(key_input, read_terminal_byte);
        if (key == key_gone) return terminal_gone;
        if (key == 0x1A) { // Ctrl-Z stops the program, as the shell's job control would
            std::raise(SIGTSTP);
            continue;
        }
        if (too_small) { // nobody can see what a key would do; ESC gives up
            if (key != 27) continue;
            note_too_small();
            return gave_up_too_small;
        }
        return key;
    }
}

void end() {
    if (!started) return;
    started = false;
    give_back();
    if (notes[0] != '\0' && write(STDERR_FILENO, notes, std::strlen(notes)) < 0) notes[0] = '\0';
}

void suspend() {
    if (started) give_back();
}

void resume() {
    if (!started) return;
    clearok(curscr, TRUE);
    draw();
}

} // namespace platform::terminal
