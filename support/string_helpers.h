// Small operations on NUL-terminated byte strings.
#pragma once

#include <cstdint>

bool equals_ignoring_case(const char* a, const char* b);
bool starts_with_ignoring_case(const char* prefix, const char* text);
const char* skip_blanks(const char* text);
void strip_ansi_sequences(char* text);
// Fills the rest with NUL bytes, cutting at size - 1 characters; a size of 0 or less writes
// nothing.
void copy_bounded(char* destination, const char* source, std::int16_t size);
