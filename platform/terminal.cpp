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

namespace platform::terminal {
namespace {

SCREEN* curses_screen = nullptr;
bool started = false;
Palette palette = Palette::mono;
bool too_small = false;
long long last_draw_ns = 0;
bool has_alternate_screen = true;
const char* cursor_style = nullptr; // DECSCUSR, where the terminal description has it
int shown_style = -1;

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

// After an ESC, the wait for the rest of a sequence before it counts as the ESC
// key. A terminal sends a key's bytes in one write, so they arrive together
// unless a slow link splits them; 100 ms covers such a split and still feels
// immediate to a person pressing ESC. ESCDELAY, when set, wins.
constexpr int escape_wait_ms = 100;

// Once ESC [ or ESC O has come, a sequence is under way: its rest is waited for
// longer (at least as long as after ESC), since a lost end would leave its
// bytes as typed characters.
constexpr int sequence_wait_ms = 500;

// Characters read but not yet decoded into keys.
char32_t pending[64];
std::size_t pending_count = 0;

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
        if (SCREEN* screen = newterm(term, stdout, stdin)) return screen;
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

// The underline cursor, or the half block of insert mode as a block (DECSCUSR
// has no half block); sent only when it changes.
void show_cursor_style(int shape) {
    if (cursor_style == nullptr || shape == shown_style) return;
    putp(tiparm(cursor_style, shape == 2 ? 2 : 4));
    shown_style = shape;
}

void place_cursor(int rows) {
    const int row = cursor_row(), column = cursor_column();
    const bool hidden = (cursor_start_line() & 0x20) != 0 || row < 0 || row >= rows || column < 0 ||
                        column >= screen_columns;
    if (hidden) {
        curs_set(0);
        return;
    }
    const int shape = cursor_end_line() - cursor_start_line() >= 2 ? 2 : 1;
    show_cursor_style(shape);
    move(row, column);
    curs_set(shape);
}

void draw_too_small_notice() {
    erase();
    curs_set(0);
    mvaddstr(0, 0, "Terminal too small: 80x24 needed (ESC quits)");
    refresh();
}

// Waits at most this long (-1: for ever) for a character and adds it to the
// pending ones; a resize redraws and goes on waiting. False when no character
// came; sets gone when the terminal has gone away.
bool read_character(int timeout_ms, bool& gone) {
    for (;;) {
        timeout(timeout_ms);
        wint_t input = 0;
        errno = 0;
        const int kind = get_wch(&input);
        if (kind == ERR) {
            if (errno == EINTR) continue;
            gone = timeout_ms < 0;
            return false;
        }
        if (kind == KEY_CODE_YES) {
            if (input == KEY_RESIZE) draw();
            continue;
        }
        pending[pending_count++] = static_cast<char32_t>(input);
        return true;
    }
}

int escape_wait() {
    const char* delay = std::getenv("ESCDELAY");
    const int ms = delay != nullptr ? std::atoi(delay) : 0;
    return ms > 0 ? ms : escape_wait_ms;
}

// The next key from the pending characters, reading more as a sequence needs.
// A lone ESC, or a cut-off sequence, is decoded as such once its wait is over.
int next_key() {
    bool gone = false;
    if (pending_count == 0 && !read_character(-1, gone)) return terminal_gone;
    for (;;) {
        const std::u32string_view input(pending, pending_count);
        DecodedKey decoded = decode_key(input, pending_count < std::size(pending));
        if (decoded.used == 0) {
            const int wait =
                pending_count == 1 ? escape_wait() : std::max(escape_wait(), sequence_wait_ms);
            if (read_character(wait, gone)) continue;
            if (gone) return terminal_gone;
            decoded = decode_key(input, false);
        }
        std::copy(pending + decoded.used, pending + pending_count, pending);
        pending_count -= decoded.used;
        return decoded.key;
    }
}

// Gives the terminal back: the cursor's own shape, a cleared screen where
// there is no alternate screen to leave, the modes of the shell.
void give_back() {
    if (cursor_style != nullptr) putp(tiparm(cursor_style, 0));
    shown_style = -1;
    if (!has_alternate_screen) {
        clear();
        refresh();
    }
    endwin();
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
    // The keys are decoded from the characters as read (keypad stays off), so
    // that every spelling of a key is known whatever the description says.
    raw();
    noecho();
    nonl();
    has_alternate_screen = capability("smcup") != nullptr;
    cursor_style = capability("Ss");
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
            const std::uint8_t* cell = cells + (row * screen_columns + column) * 2;
            draw_cell(row, column, cell[0], cell[1]);
        }
    place_cursor(rows);
    refresh();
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
        const int key = next_key();
        if (key == terminal_gone) return key;
        if (key == 0x1A) { // Ctrl-Z stops the program, as the shell's job control would
            std::raise(SIGTSTP);
            continue;
        }
        if (too_small) { // nobody can see what a key would do; ESC gives up
            if (key != 27) continue;
            note_too_small();
            return gave_up_too_small;
        }
        if (key >= 0) return key;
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
