// What every fuzz target shares: a scratch directory as the current directory,
// the program's exits turned into an outcome, and a fresh program state for every
// input (the program keeps its records until it exits, so whatever one input
// allocated or opened is released before the next one runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Enters the scratch directory and installs the exit hook (once per process).
void start_fuzzing();

// Turns on the accounting of the blocks and files that the next path opens.
void begin_run();

// The exit status of running body, or -1 when it returned.
template <typename Body> int run_status(Body body);

// Releases everything the path allocated or opened, removes its temporary files
// and puts the program-wide state back to how start_fuzzing left it.
void end_run();

// Writes bytes as a file of the scratch directory.
void put_file(const char* name, const std::uint8_t* data, std::size_t size);
void put_file(const char* name, const std::string& bytes);
void remove_file(const char* name);
bool file_exists(const char* name);

// True when a temporary file of a replacement is left in the scratch directory.
bool temporary_file_left();

// A message file with three questionnaires (slots 0, 1 and 3) and their questions.
std::string sample_message_file();

// Stops the run with a message: the target found a fault.
[[noreturn]] void finding(const char* what);

struct RunExit {
    int status;
};

template <typename Body> int run_status(Body body) {
    try {
        body();
    } catch (const RunExit& e) {
        return e.status;
    }
    return -1;
}
