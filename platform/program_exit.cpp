#include "platform/program_exit.h"

#include "platform/files.h"
#include "platform/glyph_fallbacks.h"
#include "platform/screen.h"
#include "platform/terminal.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

ExitHook exit_hook = nullptr;
int kept_top = 0, kept_bottom = -1;
std::string deferred_notices;
// Lines for the very end, kept without allocating: memory may run out later.
char exit_notices[1024];
std::size_t exit_notices_length;

// An error text shown in a window, for standard error once the terminal is back.
char error_text[128] = "";

// A signal that ends the program still leaves the terminal usable and no
// half-written file behind; then the signal ends the process as it would have.
extern "C" void end_on_signal(int signal_number) {
    remove_pending_temporary_files();
    terminal::end();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A stop (Ctrl-Z, or a stop signal from outside) gives the terminal back first;
// when the program continues it takes the terminal over again and redraws.
extern "C" void stop_on_signal(int signal_number) {
    terminal::suspend();
    std::signal(signal_number, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(signal_number); // the process stops here until it continues
    std::signal(signal_number, stop_on_signal);
    terminal::resume();
}

void install_signal_handlers() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal_number, end_on_signal);
    std::signal(SIGTSTP, stop_on_signal);
}

void print_kept_rows() {
    for (int row = kept_top; row <= kept_bottom; ++row) {
        std::string line =
            cells_as_locale_text(video_cells() + row * screen_columns * 2, screen_columns);
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
}

} // namespace

void start_display() {
    static bool started = false;
    if (started) return;
    started = true;
    // Installed before ncurses starts, so that it keeps its hands off them.
    install_signal_handlers();
    terminal::start();
}

bool terminal_in_use() {
    return terminal::active();
}

const char* display_unusable_reason() {
    return terminal::unusable_reason();
}

void exit_program(int status) {
    if (exit_hook) exit_hook(status);
    remove_pending_temporary_files();
    if (terminal::active()) {
        terminal::end();
        print_kept_rows();
    }
    std::fflush(stdout);
    if (error_text[0] != '\0') std::fprintf(stderr, "%s\n", error_text);
    std::fputs(deferred_notices.c_str(), stderr);
    std::fputs(exit_notices, stderr);
    std::fflush(nullptr);
    std::exit(status);
}

void set_exit_hook(ExitHook hook) {
    exit_hook = hook;
}

void keep_rows_after_exit(int top, int bottom) {
    kept_top = top < 0 ? 0 : top;
    kept_bottom = bottom >= screen_rows ? screen_rows - 1 : bottom;
}

void report_error_text(const char* text) {
    while (*text == ' ') ++text;
    if (terminal::active()) {
        std::snprintf(error_text, sizeof error_text, "%s", text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
}

void report_notice_at_exit(const char* text) {
    const int written = std::snprintf(exit_notices + exit_notices_length,
                                      sizeof exit_notices - exit_notices_length, "%s\n", text);
    if (written > 0)
        exit_notices_length = std::min(exit_notices_length + static_cast<std::size_t>(written),
                                       sizeof exit_notices - 1);
}

void report_notice(const std::string& text) {
    if (terminal::active()) {
        deferred_notices += text + '\n';
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

} // namespace platform
