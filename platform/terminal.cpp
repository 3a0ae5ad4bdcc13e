#include "platform/terminal.h"

#include "platform/cp437.h"
#include "platform/screen.h"

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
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

constexpr long long draw_interval_ns = 40'000'000; // at most 25 frames a second
constexpr int escape_delay_ms = 25;

struct KeyMapping {
    int curses_key;
    int pc_key;
};

constexpr KeyMapping key_map[] = {
    {KEY_ENTER, 13},    {KEY_BACKSPACE, 8}, {KEY_BTAB, 0x0F00},  {KEY_F(1), 0x3B00},
    {KEY_HOME, 0x4700}, {KEY_A1, 0x4700},   {KEY_UP, 0x4800},    {KEY_PPAGE, 0x4900},
    {KEY_A3, 0x4900},   {KEY_LEFT, 0x4B00}, {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},
    {KEY_C1, 0x4F00},   {KEY_DOWN, 0x5000}, {KEY_NPAGE, 0x5100}, {KEY_C3, 0x5100},
    {KEY_IC, 0x5200},   {KEY_DC, 0x5300},   {KEY_F(2), 0x3C00},
};

// The coarse clock (a few milliseconds fine) is read without asking the system.
long long now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

bool terminal_wanted() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool fits() {
    return LINES >= screen_rows && COLS >= screen_columns;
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

void draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    const Look look = look_of(attribute, palette);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    if (look.underline) attributes |= A_UNDERLINE;
    const wchar_t glyph[2] = {look.concealed ? L' ' : static_cast<wchar_t>(cp437_glyphs[character]),
                              L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, attributes, static_cast<short>(look.pair), nullptr);
    mvadd_wch(row, column, &cell);
}

void place_cursor() {
    const int row = cursor_row(), column = cursor_column();
    const bool hidden = (cursor_start_line() & 0x20) != 0 || row < 0 || row >= screen_rows ||
                        column < 0 || column >= screen_columns;
    if (hidden) {
        curs_set(0);
        return;
    }
    move(row, column);
    curs_set(cursor_end_line() - cursor_start_line() >= 2 ? 2 : 1);
}

void draw_too_small_notice() {
    erase();
    curs_set(0);
    mvaddstr(0, 0, "Terminal too small: 80x25 needed");
    refresh();
}

} // namespace

bool start() {
    if (started || !terminal_wanted()) return false;
    std::setlocale(LC_CTYPE, "");
    curses_screen = newterm(nullptr, stdout, stdin);
    if (curses_screen == nullptr) return false;
    if (!fits()) {
        const int columns = COLS, lines = LINES;
        endwin();
        delscreen(curses_screen);
        curses_screen = nullptr;
        std::fprintf(stderr,
                     "qorplrpt: terminal too small (%dx%d, needs 80x25); running without the "
                     "screen.\n",
                     columns, lines);
        return false;
    }
    started = true;
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(escape_delay_ms);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    palette = choose_palette();
    if (palette != Palette::mono) define_pairs();
    return true;
}

bool active() {
    return started;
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
    const std::uint8_t* cells = video_cells();
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < screen_columns; ++column) {
            const std::uint8_t* cell = cells + (row * screen_columns + column) * 2;
            draw_cell(row, column, cell[0], cell[1]);
        }
    place_cursor();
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
        wint_t input = 0;
        errno = 0;
        const int kind = get_wch(&input);
        if (kind == ERR) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (kind == KEY_CODE_YES && input == KEY_RESIZE) {
            draw();
            continue;
        }
        if (too_small) continue; // nobody can see what a key would do
        const int key = kind == KEY_CODE_YES ? pc_key_of_curses_key(static_cast<int>(input))
                                             : pc_key_of_character(static_cast<char32_t>(input));
        if (key >= 0) return key;
    }
}

void end() {
    if (!started) return;
    started = false;
    endwin();
}

int pc_key_of_curses_key(int key) {
    for (const KeyMapping& mapping : key_map)
        if (mapping.curses_key == key) return mapping.pc_key;
    return -1;
}

int pc_key_of_character(char32_t c) {
    if (c == 127) return 8; // the terminal's DEL byte is the Backspace key
    return cp437_code_of(c);
}

} // namespace platform::terminal
