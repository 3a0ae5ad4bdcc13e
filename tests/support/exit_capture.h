// Turns the program's exits into exceptions, so that a test can run a path that
// ends the program and then look at what it drew, wrote and returned.
#pragma once

#include "platform/program_exit.h"

struct ProgramExit {
    int status;
};

inline void throw_program_exit(int status) {
    throw ProgramExit{status};
}

// Installs the hook for the life of the object.
struct ExitCapture {
    ExitCapture() { platform::set_exit_hook(throw_program_exit); }
    ~ExitCapture() { platform::set_exit_hook(nullptr); }
};

// The exit status of running body, or -1 when it returned normally.
template <typename Body> int exit_status_of(Body body) {
    ExitCapture capture;
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    return -1;
}
