// Runs a path that ends in the fatal report, in a child process of its own (the
// report counts nested reports for the whole run), and gives back what it logged.
#pragma once

#include "program/program.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The message of the last "CATASTRO.TXT" entry's first line (after the date and
// time), or "" when nothing was logged.
inline std::string last_catastrophe_message() {
    std::string log = read_file("CATASTRO.TXT");
    std::string message;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find("\r\n", start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        if (!line.empty() && line[0] != ',' && line.size() >= 19) message = line.substr(19);
        start = end + 2;
    }
    return message;
}

// Runs body in a child process, expects it to end with the fatal report's status
// 90, and returns the message that it logged.
template <typename Body> std::string fatal_message_of(Body body) {
    std::remove("CATASTRO.TXT");
    EXPECT_EXIT(
        {
            install_program_hooks();
            body();
        },
        ::testing::ExitedWithCode(90), "");
    return last_catastrophe_message();
}
