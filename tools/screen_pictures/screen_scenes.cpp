/*
 * Takes each picture by running the program in a forked child and sending the screen back through
 * a pipe. take_picture copies the board to a scratch directory and forks; the child queues the
 * scene's keys, sets its hooks and calls program_main. A hook then recognises the scene's moment,
 * writes the picture to the pipe and ends the child, while the parent reads it and removes the
 * directory. The hooks share file-level variables that are set only in the child, so one scene
 * leaves nothing behind for the next.
 */
#include "tools/screen_pictures/screen_scenes.h"

#include "console/video.h"
#include "engine/catalogue.h"
#include "engine/engine_reports.h"
#include "engine/response_reader.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "program/program.h"
#include "screens/status_windows.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The moment of the "Reading Data" window when the last line has been read: what
// a report run on a terminal draws before "Generating Report" covers it.
void read_the_board() {
    // Replaces the progress report only; the failure report already installed is passed on
    // unchanged.
    install_engine_reports({show_progress, engine_reports().failure});
    show_reading_window();
    load_template_tallies();
    read_responses();
}

// The number of keys decides which key read is pictured, so a change to a menu path means changing
// the keys here. An entry without keys is taken at the first read.
const std::vector<Scene> scenes = {
    {"main_menu", "The main menu", {}, {}, Moment::key_read, nullptr, nullptr},
    {"questionnaire_list",
     "The questionnaire list",
     {},
     {key_down, key_enter},
     Moment::key_read,
     nullptr,
     nullptr},
    {"template_editor",
     "The template editor on a question with colour codes",
     {},
     {key_down, key_enter, key_down, key_enter, key_enter},
     Moment::key_read,
     nullptr,
     nullptr},
    {"template_help",
     "The template help (F1)",
     {},
     {key_down, key_enter, key_enter, key_f1},
     Moment::key_read,
     nullptr,
     nullptr},
    {"template_created",
     "Template Created!",
     {},
     {key_down, key_enter, key_enter, key_enter, key_enter, key_enter},
     Moment::key_read,
     nullptr,
     nullptr},
    {"reading_data", "Reading Data", {}, {}, Moment::key_read, nullptr, read_the_board},
    {"generating_report",
     "Generating Report",
     {},
     {key_enter},
     Moment::last_pause,
     nullptr,
     nullptr},
    {"error_window",
     "The error window: no responses file",
     {},
     {key_enter},
     Moment::key_read,
     "qorprsps.txt",
     nullptr},
    {"fatal_box",
     "The fatal error box: no message file",
     {"-R"},
     {},
     Moment::program_exit,
     "qorpolls.mcv",
     nullptr},
};

// The child's state: the scene, where the picture goes, what has been seen.
const Scene* running = nullptr;
// The child's writing end of the pipe, set before run_scene because any hook may send the picture.
int picture_pipe = -1;
int key_reads = 0;
ScreenPicture last_screen{};
// Tells a screen saved by at_pause from the blank initial last_screen.
bool screen_taken = false;

// Copies the cells out of video memory, so that a picture saved at a pause does not change as the
// program goes on drawing.
ScreenPicture screen_now() {
    ScreenPicture picture{};
    std::memcpy(picture.cells, get_video_memory(), sizeof picture.cells);
    picture.cursor_column = get_cursor_column();
    picture.cursor_row = get_cursor_row();
    const CursorShape shape = get_cursor_shape();
    picture.cursor_height = shape == CursorShape::underline    ? 2
                            : shape == CursorShape::half_block ? 8
                                                               : 0;
    return picture;
}

// Sends the structure as raw bytes; the reader is the same program, so the layout agrees. write
// may take only part of it, hence the loop. _exit skips the exit handlers and stdio buffers
// inherited from the parent, which would otherwise run or be flushed twice.
[[noreturn]] void send_picture(const ScreenPicture& picture) {
    const char* bytes = reinterpret_cast<const char*>(&picture);
    std::size_t left = sizeof picture;
    while (left > 0) {
        const ssize_t written = write(picture_pipe, bytes, left);
        if (written <= 0) _exit(125);
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    _exit(0);
}

// Reads are counted only in scenes that wait for one. With two scripted keys, reads 1 and 2 return
// and get their keys, and read 3 takes the picture.
void at_key_read() {
    if (running->moment != Moment::key_read ||
        ++key_reads <= static_cast<int>(running->keys.size()))
        return;
    if (running->before_picture) running->before_picture();
    send_picture(screen_now());
}

// Which pause is the last is known only at the end, so each one overwrites the one before and
// at_exit sends what remains.
void at_pause(int) {
    last_screen = screen_now();
    screen_taken = true;
}

// Reached in a key_read scene, or without any pause in a last_pause scene, this means the moment
// never came. Status 0 becomes 126 then, as 0 stands for a picture sent.
void at_exit(int status) {
    if (running->moment == Moment::program_exit) send_picture(screen_now());
    if (running->moment == Moment::last_pause && screen_taken) send_picture(last_screen);
    _exit(status == 0 ? 126 : status);
}

// Everything the program will meet must be in place before program_main: the clock, the keys, the
// hooks and the screen. running comes first, as the hooks dereference it.
[[noreturn]] void run_scene(const Scene& scene) {
    running = &scene;
    // Static, so that the address handed over stays valid until the process ends.
    static const platform::LocalTime fixed_time{2026, 5, 17, 21, 4, 9};
    platform::set_fixed_time(&fixed_time);
    for (KeyCode key : scene.keys) platform::queue_key(key);
    observe_key_reads(at_key_read);
    if (scene.moment == Moment::last_pause) platform::set_pause_hook(at_pause);
    platform::set_exit_hook(at_exit);
    // What was on the screen before the program: a cleared terminal.
    std::uint8_t* cells = platform::video_cells();
    // Each cell is two bytes, the character and then its attribute; 0x07 is light grey on black.
    for (int i = 0; i < screen_bytes; i += 2) {
        cells[i] = ' ';
        cells[i + 1] = 0x07;
    }
    std::vector<char*> argv = {const_cast<char*>("qorplrpt")};
    for (const char* argument : scene.arguments) argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    // The closing nullptr is not counted: with '-R' the vector holds three entries and argc is 2.
    program_main(static_cast<int>(argv.size()) - 1, argv.data());
    _exit(127); // program_main ends through the exit hook
}

bool copy_board(const std::string& board, const std::filesystem::path& to, const char* left_out,
                std::string& error) {
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(board, failed)) {
        if (left_out && entry.path().filename() == left_out) continue;
        std::filesystem::copy(entry.path(), to / entry.path().filename(), failed);
        if (failed) break;
    }
    // Also covers a board directory that cannot be opened: the loop then has no entries and failed
    // is still set.
    if (failed) error = "cannot copy the board " + board + ": " + failed.message();
    return !failed;
}

// False when the pipe closes before a whole picture has come, which is how the parent learns that
// the child ended early.
bool read_picture(int from, ScreenPicture& picture) {
    char* bytes = reinterpret_cast<char*>(&picture);
    std::size_t got = 0;
    while (got < sizeof picture) {
        const ssize_t n = read(from, bytes + got, sizeof picture - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The child runs the scene with the board's copy as its current directory and
// its standard error (the error window's text) discarded.
bool run_in_child(const Scene& scene, const std::filesystem::path& directory,
                  ScreenPicture& picture, std::string& error) {
    int ends[2];
    if (pipe(ends) != 0) {
        error = "cannot make a pipe";
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        picture_pipe = ends[1];
        const int null = open("/dev/null", O_WRONLY);
        // Status 124 marks a child that could not be set up, apart from 125 to 127, which the
        // later steps use.
        if (null < 0 || dup2(null, STDERR_FILENO) < 0 || chdir(directory.c_str()) != 0) _exit(124);
        run_scene(scene);
    }
    // The parent must close its copy of the writing end; otherwise read would wait forever after a
    // child that died without sending.
    close(ends[1]);
    const bool got = child > 0 && read_picture(ends[0], picture);
    close(ends[0]);
    int status = 0;
    // Waits only after reading, since a child whose picture does not fit in the pipe blocks until
    // someone reads it.
    if (child > 0) waitpid(child, &status, 0);
    if (!got)
        error = std::string(scene.name) + ": the program ended before the picture (status " +
                std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return got;
}

} // namespace

const std::vector<Scene>& program_scenes() {
    return scenes;
}

// The directory is removed whether or not the picture was taken, and after run_in_child has waited
// for the child that works in it.
bool take_picture(const Scene& scene, const std::string& board, ScreenPicture& picture,
                  std::string& error) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qorp-pictures-XXXXXX").string();
    // mkdtemp replaces the X's in pattern itself, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a scratch directory";
        return false;
    }
    const std::filesystem::path directory = pattern;
    const bool taken = copy_board(std::filesystem::absolute(board).string(), directory,
                                  scene.missing_file, error) &&
                       run_in_child(scene, directory, picture, error);
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return taken;
}
