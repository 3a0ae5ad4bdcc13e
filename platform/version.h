// The version that the programs' --version and the manual pages give; the
// package carries the same number (cmake/packaging.cmake).
#pragma once

constexpr const char* package_name = "qorplrpt";
constexpr const char* package_version = "1.0.0";
