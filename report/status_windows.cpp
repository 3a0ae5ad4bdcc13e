#include "report/status_windows.h"

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "platform/program_exit.h"
#include "report/program.h"
#include "support/exit_status.h"
#include "widgets/keyboard.h"

void show_reading_window() {
    show_window_at(&main_image, 54, 0, 76, 4, 28, 8);
    set_window_origin(0, 0);
    set_attribute(0x3F);
}

// Just after "Reading " in the window; a shorter text leaves the end of the
// previous one standing.
void show_progress(const char* text) {
    move_cursor(38, 10);
    screen_printf("%s", text);
}

void show_generating_window() {
    show_window_at(&main_image, 31, 0, 53, 4, 28, 8);
    set_window_origin(0, 0);
}

void show_error_and_exit(const char* message) {
    show_window_at(&main_image, 0, 0, 30, 4, 24, 8);
    set_window_origin(0, 0);
    set_attribute(0x4E);
    move_cursor(25, 10);
    screen_printf("%s", message);
    platform::report_error_text(message);
    read_key();
    shut_down();
    platform::exit_program(exit_error);
}
