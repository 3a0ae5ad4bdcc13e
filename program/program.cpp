#include "program/program.h"

#include "console/screen_images.h"
#include "console/video.h"
#include "engine/catalogue.h"
#include "engine/engine_reports.h"
#include "engine/response_reader.h"
#include "engine/tally.h"
#include "msgfile/message_file.h"
#include "msgfile/options.h"
#include "outputs/report_writer.h"
#include "outputs/tally_export.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "screens/main_menu.h"
#include "screens/status_windows.h"
#include "screens/tally_preview.h"
#include "screens/template_editor.h"
#include "support/fatal_error.h"
#include "support/string_helpers.h"
#include "widgets/keyboard.h"
#include "widgets/line_editor.h"
#include "widgets/selection_menu.h"

#include <cerrno>
#include <cstdio>

namespace {

bool batch_mode(int argc, char** argv) {
    return argc == 2 && equals_ignoring_case(argv[1], "-R");
}

// The main menu needs a screen: in a terminal that the program cannot draw on,
// it says why and ends rather than leave as if ESC had been pressed.
void refuse_without_screen() {
    const char* reason = platform::display_unusable_reason();
    if (reason == nullptr) return;
    std::fputs(reason, stderr);
    platform::exit_program(exit_error);
}

// The main menu until ESC or until a report has been generated.
void run_menu() {
    refuse_without_screen();
    for (;;) {
        std::int16_t choice = main_menu();
        if (choice == MENU_ESCAPED) return;
        if (choice == 0) {
            generate_report();
            return;
        }
        configure_templates();
    }
}

void wait_for_key() {
    read_key();
}

// Run outside a board's directory, the fatal report alone would not say what is
// wrong: standard error says where to run the program, below the report.
void check_board_directory() {
    std::FILE* polls = platform::open_file("qorpolls.mcv", "rb");
    if (polls != nullptr) {
        std::fclose(polls);
        return;
    }
    // The same text for qorptally and qorplrpt: their error texts are equal.
    char text[300];
    std::snprintf(text, sizeof text,
                  "Can't open qorpolls.mcv (%s): run this in the board's directory, where "
                  "qorpolls.mcv is",
                  platform::file_error_text(errno));
    platform::report_notice_at_exit(text);
}

} // namespace

int program_main(int argc, char** argv) {
    start_up(true);
    if (batch_mode(argc, argv))
        generate_report();
    else
        run_menu();
    shut_down();
    platform::exit_program(exit_normal);
}

void start_up(bool may_use_terminal) {
    install_program_hooks();
    reserve_message_buffer(2048);
    check_board_directory();
    polls_message_file = inimsg("qorpolls.mcv");
    if (may_use_terminal) platform::start_display();
    prepare_screen();
    load_catalogue();
}

// The fatal report names the last message read and waits for a key.
void install_program_hooks() {
    fatal_report_hooks = {last_message_tag, wait_for_key};
    install_engine_reports({progress_visible() ? show_progress : nullptr, fail_in_error_window});
}

void fail_in_error_window(const char* message, const char* detail, int status) {
    show_error_window(message, error_window.row);
    write_failure_text(message, detail);
    read_key();
    shut_down();
    platform::exit_program(status);
}

void reset_program_state() {
    install_program_hooks();
    reset_fatal_report();
    reset_console_state();
    reset_screen_images();
    reset_selection_menu();
    reset_line_editor();
    platform::clear_queued_keys();
    platform::fail_file_writes_after(-1);
    platform::fail_file_reads_after(-1, platform::ReadFault::none);
    platform::remove_pending_temporary_files();
    clear_message_file_stack();
    polls_message_file = nullptr;
    reset_catalogue();
    reset_main_menu();
    reset_template_editor();
    reset_tally_model();
    forget_counted_answers();
    forget_template_entries();
}

void prepare_screen() {
    save_screen(&saved_dos_screen);
    choose_display();
    // A terminal without colours shows the monochrome display whatever the
    // message file chose: colour attributes would leave bars invisible there.
    if (platform::terminal_in_use() && platform::video_mode() == 7) color_display = 0;
    for (ScreenImage* image : {&main_image, &question_image, &help_image, &pick_image})
        convert_image_to_mono(image);
    set_cursor_shape(CursorShape::hidden);
}

void build_tally(void (*after_templates)()) {
    show_reading_window();
    load_template_tallies();
    if (after_templates != nullptr) after_templates();
    read_responses();
}

void generate_report() {
    build_tally();
    show_generating_window();
    write_report();
}

void shut_down() {
    set_attribute(0x07);
    move_cursor(0, 24);
    restore_screen(&saved_dos_screen);
    set_cursor_shape(CursorShape::underline);
    if (polls_message_file != nullptr) close_message_file(polls_message_file);
    polls_message_file = nullptr;
}
