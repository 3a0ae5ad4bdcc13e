#include "platform/program_exit.h"

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

ExitHook exit_hook = nullptr;
int kept_top = 0, kept_bottom = -1;
std::string deferred_notices;

// A signal that ends the program still leaves the terminal usable and no
// half-written file behind; then the signal ends the process as it would have.
extern "C" void end_on_signal(int signal_number) {
    remove_pending_temporary_files();
    terminal::end();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_signal_handlers() {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, end_on_signal);
}

void print_kept_rows() {
    for (int row = kept_top; row <= kept_bottom; ++row) {
        std::string line = cells_as_utf8(video_cells() + row * screen_columns * 2, screen_columns);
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

void exit_program(int status) {
    if (exit_hook) exit_hook(status);
    remove_pending_temporary_files();
    if (terminal::active()) {
        terminal::end();
        print_kept_rows();
    }
    std::fputs(deferred_notices.c_str(), stderr);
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
    if (terminal::active()) return;
    while (*text == ' ') ++text;
    std::fprintf(stderr, "%s\n", text);
}

void report_notice(const std::string& text) {
    if (terminal::active()) {
        deferred_notices += text + '\n';
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

} // namespace platform
