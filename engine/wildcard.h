// Answer patterns: "*" any run of characters, "@" any one character, every other
// character itself without regard to ASCII letter case.
//
// Two matchers of the same rules. wildcard_match is the plain one, left to right
// with one restart point: obviously right, but a mismatch late in a long pattern
// restarts it at every answer position. The compiled matcher is what the tally's
// index tries new answers with: a pattern becomes a list of steps (a literal after
// so many '@', a run of '@', a '*'), an answer becomes one bit set of positions
// per character, and a try runs the steps over the set of positions that the
// pattern so far can end at (a bit-parallel simulation of the pattern's
// automaton). A try costs a few word operations per step for every 64 characters
// of the answer, whatever the pattern and the answer hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/letter_case.h"

// True when the pattern character matches the answer character.
inline bool chars_match(unsigned char a, unsigned char k) {
    return k == '@' || ascii_lower(a) == ascii_lower(k);
}

// True when the pattern matches the whole answer ("*" and "@" in the answer are
// ordinary characters).
bool wildcard_match(const char* answer, const char* pattern);

// Every "^" of a template word becomes a blank.
void caret_to_space(char* word);

// One step of a compiled pattern: the match moves on by shift places (the '@'
// before a literal and the literal itself), and then, by kind, lands only where
// the answer has the literal (folded to lower case), anywhere, or takes any run
// after that ('*', with shift 0).
struct PatternStep {
    enum Kind : std::uint8_t { literal, any, star };
    std::uint32_t shift;
    Kind kind;
    unsigned char character;
};

// The steps of a pattern of length bytes into steps, which has space for length + 1;
// returns how many.
std::size_t compile_pattern(const char* pattern, std::size_t length, PatternStep* steps);

// An answer as bit sets over its places 0..length: place i + 1 is in the set of
// the character at i (folded to lower case), and the set of row 0 holds every
// place. state is space for a try.
struct AnswerPositions {
    std::size_t length;
    std::size_t words;         // of each set
    std::size_t row_count;     // the character rows and row 0
    std::uint16_t row_of[256]; // 0: the character is not in the answer
    unsigned char character_of_row[257];
    std::vector<std::uint64_t> rows;
    std::vector<std::uint64_t> state;
};

// The answer loaded into a record that starts zeroed (AnswerPositions{}) or holds
// an answer loaded before.
void load_positions(AnswerPositions& answer, const char* text, std::size_t length);

// True when the compiled pattern matches the whole answer.
bool steps_match(AnswerPositions& answer, const PatternStep* steps, std::size_t count);

// The compiled matcher on texts: compiles the pattern and loads the answer first.
bool compiled_match(const char* answer, const char* pattern);
