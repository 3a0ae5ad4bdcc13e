// The interpreter of ANSI escape sequences in console output: colours, cursor
// moves, saving and restoring the position, erasing and the scroll region.
#pragma once

#include <cstdint>

// Escape state bits of ConsoleState besides bit 0 (interpretation off).
constexpr std::uint8_t escape_received = 0x02;
constexpr std::uint8_t bracket_received = 0x04;
constexpr std::uint8_t reading_digits = 0x08;
constexpr std::uint8_t sequence_in_progress = escape_received | bracket_received | reading_digits;

// Starts a sequence at an ESC.
void begin_escape_sequence();

// Takes the next character of a sequence in progress. False when the character
// ended the sequence without belonging to it: the caller then handles it anew.
bool continue_escape_sequence(std::uint8_t character);
