/*
 * Gives each fuzz input a fresh, contained run inside one long-lived process. start_fuzzing sets
 * up the scratch directory, exit hook and display once; then a target puts its input files, calls
 * begin_run, runs the program's code under run_status, and calls end_run. Between those last two,
 * the wrapped allocation and open functions record what they hand out, and end_run releases what
 * is still recorded, even after an exit cut the path short.
 */
#include "fuzz/fuzz_support.h"

#include "console/video.h"
#include "engine/catalogue.h"
#include "msgfile/mcv_writer.h"
#include "msgfile/message_file.h"
#include "platform/program_exit.h"
#include "platform/screen.h"
#include "program/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <unordered_set>
#include <vector>

// The targets are linked with -Wl,--wrap for these functions, so that every block
// and stream that the program's code takes while a path runs is known and can be
// given back when the path ends, however it ended.
extern "C" {
void* __real_malloc(std::size_t size);
void __real_free(void* block);
std::FILE* __real_fopen(const char* name, const char* mode);
std::FILE* __real_fopen64(const char* name, const char* mode);
std::FILE* __real_fdopen(int descriptor, const char* mode);
int __real_fclose(std::FILE* file);
}

namespace {

// On only between begin_run and end_run, so blocks taken during setup are never recorded and
// outlive the runs.
bool accounting = false;

// Deliberately never destroyed: free can still be called while static objects are torn down at
// exit, and needs a valid set.
std::unordered_set<void*>& live_blocks() {
    static auto* blocks = new std::unordered_set<void*>;
    return *blocks;
}

std::unordered_set<std::FILE*>& live_files() {
    static auto* files = new std::unordered_set<std::FILE*>;
    return *files;
}

std::FILE* account_file(std::FILE* file) {
    if (file != nullptr && accounting) live_files().insert(file);
    return file;
}

// The exception unwinds the program's frames, running their destructors, up to run_status, which
// turns it into the status.
void throw_run_exit(int status) {
    throw RunExit{status};
}

std::filesystem::path scratch;

// Removes the entries but keeps the directory, which is the process's current one.
void empty_scratch_directory() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace

extern "C" {

void* __wrap_malloc(std::size_t size) {
    void* block = __real_malloc(size);
    if (block != nullptr && accounting) live_blocks().insert(block);
    return block;
}

// Erases even with accounting off, since end_run releases the recorded blocks through here after
// turning it off.
void __wrap_free(void* block) {
    if (block != nullptr) live_blocks().erase(block);
    __real_free(block);
}

std::FILE* __wrap_fopen(const char* name, const char* mode) {
    return account_file(__real_fopen(name, mode));
}

std::FILE* __wrap_fopen64(const char* name, const char* mode) {
    return account_file(__real_fopen64(name, mode));
}

std::FILE* __wrap_fdopen(int descriptor, const char* mode) {
    return account_file(__real_fdopen(descriptor, mode));
}

int __wrap_fclose(std::FILE* file) {
    live_files().erase(file);
    return __real_fclose(file);
}
}

void start_fuzzing() {
    static bool started = false;
    if (started) return;
    started = true;
    // The in-memory screen, whatever the fuzzer was started from.
    ::unsetenv("TERM");
    // In memory where possible: every report and template write is synced.
    char pattern[] = "/dev/shm/qorp-fuzz-XXXXXX";
    // Must be no longer than pattern, whose array it is copied into: 22 bytes with the terminator,
    // against 26.
    char fallback[] = "/tmp/qorp-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr && ::mkdtemp(std::strcpy(pattern, fallback)) == nullptr)
        std::abort();
    scratch = pattern;
    std::filesystem::current_path(scratch);
    // Runs on a normal exit only; abort, and so finding, leaves the directory behind.
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    });
    platform::set_exit_hook(throw_run_exit);
    platform::start_display();
    reserve_message_buffer(2048);
    reset_program_state();
}

void begin_run() {
    reset_console_state();
    accounting = true;
}

void end_run() {
    reset_program_state();
    // Off before the lists below are built, so that their own storage cannot be recorded and freed
    // twice.
    accounting = false;
    // Copied because __wrap_fclose erases from the set, which would invalidate an iterator over
    // it. Streams go before blocks, as closing one may flush a buffer that is a recorded block.
    std::vector<std::FILE*> files(live_files().begin(), live_files().end());
    for (std::FILE* file : files) __wrap_fclose(file);
    std::vector<void*> blocks(live_blocks().begin(), live_blocks().end());
    for (void* block : blocks) __wrap_free(block);
    empty_scratch_directory();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// on return.
void put_file(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void put_file(const char* name, const std::string& bytes) {
    put_file(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void remove_file(const char* name) {
    std::remove(name);
}

bool file_exists(const char* name) {
    return ::access(name, F_OK) == 0;
}

// A leading dot marks a temporary file; the iterator itself leaves out "." and "..".
bool temporary_file_left() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch, ignored))
        if (entry.path().filename().string().front() == '.') return true;
    return false;
}

std::string sample_message_file() {
    McvContents contents;
    contents.messages.resize(214, std::vector<std::string>{std::string()});
    contents.messages[0][0] = "qorpolls";
    const char* names[] = {"LUNCH", "Survey", "", "\x1b[1mcolour\x1b[0m"};
    for (int slot = 0; slot < 4; ++slot) contents.messages[4 + slot][0] = names[slot];
    // Pairs with names by slot: slot 1 gets "Question 1" to "Question 20", while slot 2 has
    // neither name nor questions.
    const int questions[] = {5, 20, 0, 1};
    for (int slot = 0; slot < 4; ++slot)
        for (int q = 0; q < questions[slot]; ++q)
            contents.messages[question_message(slot, q + 1)][0] =
                "\x1b[2J\x1b[1;33mQuestion " + std::to_string(q + 1) +
                "\x1b[0m\nWhat do you think of it?\r\n\tA long line of text that goes on "
                "past the edge of the screen and wraps to the next row.\n\x1b[31m\x07";
    return mcv_file_bytes(contents);
}

// Aborts rather than throws, so run_status cannot take a finding for a program exit.
void finding(const char* what) {
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}
