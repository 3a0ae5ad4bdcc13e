// The program's exit statuses.
#pragma once

constexpr int exit_normal = 0;        // normal end, ESC at the main menu
constexpr int exit_error = 1;         // ended through the error window
constexpr int exit_usage = 2;         // qorptally: a command line it does not take
constexpr int exit_fatal = 90;        // the fatal report
constexpr int exit_fatal_nested = 80; // a fatal report that started inside another
