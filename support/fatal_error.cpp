#include "support/fatal_error.h"

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "support/date_time.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

FatalReportHooks fatal_report_hooks;

namespace {

constexpr char log_name[] = "CATASTRO.TXT";

// The box covers columns 7 to 73 and rows 8 to 16; its texts go into the
// interior less its first two columns.
constexpr int box_row = catastrophe_window.row;
constexpr int box_bottom = box_row + catastrophe_window.area.bottom - catastrophe_window.area.top;
constexpr int text_left = 12, text_top = 10, text_right = 70, text_bottom = 14;

std::int16_t nesting_count = 0;

// The report may run because memory is exhausted, so its message is formatted
// into a static text; a longer message is cut.
char message_text[4096];

const char* format_text(const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    if (std::vsnprintf(message_text, sizeof message_text, format, copy) < 0) message_text[0] = '\0';
    va_end(copy);
    return message_text;
}

// Writes a text to the log with every line feed as CR LF, as a DOS text file.
void write_log_text(std::FILE* log, const char* text) {
    for (; *text != '\0'; ++text) {
        const char c = *text;
        if (c == '\n') std::fputc('\r', log);
        std::fputc(c, log);
    }
}

void open_text_window() {
    set_window(text_left, text_top, text_right, text_bottom, 0);
}

// A report that starts while another is under way only asks for a reboot.
void guard() {
    // A failure before start-up has chosen the display still shows its box.
    platform::start_display();
    set_cursor_shape(CursorShape::underline);
    ++nesting_count;
    if (nesting_count < 2) return;
    open_text_window();
    move_cursor(0, 0);
    set_attribute(0x4E);
    screen_printf("\n         \x10\x10\x10 YOU SHOULD REBOOT YOUR COMPUTER \x11\x11\x11\n");
    move_cursor(0, 23);
    platform::keep_rows_after_exit(1, box_bottom);
    platform::exit_program(exit_fatal_nested);
}

void show_box(bool blink) {
    ScreenImage box = catastrophe_box;
    const CellRectangle& area = catastrophe_window.area;
    for (int row = area.top; row <= area.bottom; ++row)
        for (int column = area.left; column <= area.right; ++column) {
            std::uint8_t& attribute = box.cells[cell_at(row, column) + 1];
            if (color_display == 0) attribute = (attribute & 0x8F) | 0x0F;
            if (!blink) attribute &= 0x7F;
        }
    ImageWindow window = catastrophe_window;
    window.image = &box;
    show_image_window(window);
}

// Standard error tells a run without a terminal that the entry is lost, and why
// (a terminal shows it in the box). Nothing is allocated: memory may be gone.
void say_log_lost(int reason) {
    if (!platform::terminal_in_use())
        std::fprintf(stderr, "Can't open CATASTRO.TXT (%s)\n", platform::file_error_text(reason));
}

void log_entry(const char* message) {
    std::FILE* log = platform::open_file(log_name, "ab");
    if (log == nullptr) {
        say_log_lost(errno);
        screen_printf("(Can't open CATASTRO.TXT)\n");
        return;
    }
    std::fprintf(log, "%s %s ", date_text(packed_date_today()), time_text(packed_time_now()));
    write_log_text(log, message);
    write_log_text(log, "\n");
    std::fclose(log);
}

// Where the failure happened: the last message read, on the screen and in the log.
void log_context() {
    const char* tag =
        fatal_report_hooks.last_message_tag ? fatal_report_hooks.last_message_tag() : nullptr;
    const bool has_tag = tag != nullptr && *tag != '\0';
    if (has_tag) screen_printf("%s,%s\a\n", "", tag);
    std::FILE* log = platform::open_file(log_name, "ab");
    if (log == nullptr) {
        screen_printf("(Can't re-open CATASTRO.TXT)\n");
        return;
    }
    if (has_tag) std::fprintf(log, "%s,%s\r\n", "", tag);
    std::fclose(log);
}

void report_body(bool blink, const char* format, va_list arguments) {
    show_box(blink);
    open_text_window();
    move_cursor(text_left, text_top);
    set_attribute(0x4F);
    screen_printf("%s %s\n", date_text(packed_date_today()), time_text(packed_time_now()));
    const char* message = format_text(format, arguments);
    screen_vprintf(format, arguments);
    screen_printf("\n");
    platform::report_error_text(message);
    log_entry(message);
    if (nesting_count == 1) log_context();
}

void report_body_text(bool blink, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    report_body(blink, format, arguments);
    va_end(arguments);
}

[[noreturn]] void final_step() {
    screen_printf("\n\nUnexpected exit, no recovery method supplied...\n");
    move_cursor(0, 23);
    platform::keep_rows_after_exit(box_row, box_bottom);
    platform::exit_program(exit_fatal);
}

} // namespace

void fatal_error(const char* format, ...) {
    guard();
    va_list arguments;
    va_start(arguments, format);
    report_body(true, format, arguments);
    va_end(arguments);
    set_cursor_shape(CursorShape::underline);
    final_step();
}

void reset_fatal_report() {
    nesting_count = 0;
}

void out_of_memory() {
    guard();
    ++nesting_count;
    report_body_text(false, "There is not enough memory to continue.");
    screen_printf("Please either reduce your memory requirements\n");
    screen_printf("or install more memory, and try again.\n");
    set_attribute(0x4E);
    screen_printf("    << Press any key to proceed >>");
    if (fatal_report_hooks.wait_for_key) fatal_report_hooks.wait_for_key();
    final_step();
}
