#include "engine/wildcard.h"

#include <algorithm>
#include <cstring>

// Left to right with one restart point, the most recent star: on a mismatch the
// star takes one more answer character and the match goes on from there.
bool wildcard_match(const char* answer, const char* pattern) {
    auto s = reinterpret_cast<const unsigned char*>(answer);
    auto p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* restart_p = nullptr;
    const unsigned char* restart_s = nullptr;
    for (;;) {
        unsigned char c = *s++;
        if (c == 0) {
            while (*p == '*') ++p;
            return *p == 0;
        }
        const unsigned char* at = p;
        unsigned char k = *p++;
        if (k == '*') {
            while (*p == '*') at = p++;
            unsigned char next = *p;
            while (c != 0 && !chars_match(c, next)) c = *s++;
            if (c == 0) return next == 0;
            restart_p = at;
            restart_s = s;
            --s;
            continue;
        }
        if (chars_match(c, k)) continue;
        if (restart_p == nullptr) return false;
        p = restart_p;
        s = restart_s;
    }
}

void caret_to_space(char* word) {
    for (; *word != 0; ++word)
        if (*word == '^') *word = ' ';
}

std::size_t compile_pattern(const char* pattern, std::size_t length, PatternStep* steps) {
    std::size_t count = 0;
    std::uint32_t skipped = 0; // '@' since the last step
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(pattern[i]);
        if (c == '@') {
            ++skipped;
        } else if (c != '*') {
            steps[count++] = {skipped + 1, PatternStep::literal, ascii_lower(c)};
            skipped = 0;
        } else if (count == 0 || steps[count - 1].kind != PatternStep::star || skipped > 0) {
            if (skipped > 0) steps[count++] = {skipped, PatternStep::any, 0};
            steps[count++] = {0, PatternStep::star, 0};
            skipped = 0;
        }
    }
    if (skipped > 0) steps[count++] = {skipped, PatternStep::any, 0};
    return count;
}

// One pass: a character's row is added (zero) when it first comes, so that each
// character is folded and looked up once.
void load_positions(AnswerPositions& answer, const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // Only the rows of the answer before are taken back: row_of starts all zero
    // (the record is zeroed or from a previous load).
    for (std::size_t row = 1; row < answer.row_count; ++row)
        answer.row_of[answer.character_of_row[row]] = 0;
    std::size_t words = length / 64 + 1;
    answer.length = length;
    answer.words = words;
    answer.state.resize(words);
    // Row 0: every place from 0 to length.
    answer.rows.assign(words, ~std::uint64_t{0});
    answer.rows[length / 64] = ~std::uint64_t{0} >> (63 - length % 64);
    std::size_t rows = 1;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = ascii_lower(bytes[i]);
        std::size_t row = answer.row_of[c];
        if (row == 0) {
            row = rows++;
            answer.character_of_row[row] = c;
            answer.row_of[c] = static_cast<std::uint16_t>(row);
            answer.rows.resize(rows * words, 0);
        }
        std::size_t place = i + 1;
        answer.rows[row * words + place / 64] |= std::uint64_t{1} << (place % 64);
    }
    answer.row_count = rows;
}

namespace {

// state = (state << shift) & set, over words words; false when nothing is left.
bool shift_and(std::uint64_t* state, const std::uint64_t* set, std::size_t words,
               std::size_t shift) {
    std::size_t whole = shift / 64;
    unsigned bits = shift % 64;
    std::uint64_t left = 0;
    for (std::size_t i = words; i-- > 0;) {
        std::uint64_t word = 0;
        if (i >= whole) word = state[i - whole] << bits;
        if (bits != 0 && i > whole) word |= state[i - whole - 1] >> (64 - bits);
        state[i] = word & set[i];
        left |= state[i];
    }
    return left != 0;
}

// Every place from the first in the state on (the state is not empty).
void take_any_run(std::uint64_t* state, const std::uint64_t* places, std::size_t words) {
    std::size_t i = 0;
    while (state[i] == 0) ++i;
    state[i] = places[i] & ~((state[i] & (~state[i] + 1)) - 1);
    for (++i; i < words; ++i) state[i] = places[i];
}

} // namespace

bool steps_match(AnswerPositions& answer, const PatternStep* steps, std::size_t count) {
    std::size_t words = answer.words;
    std::uint64_t* state = answer.state.data();
    const std::uint64_t* places = answer.rows.data();
    std::memset(state, 0, words * sizeof *state);
    state[0] = 1;
    for (std::size_t k = 0; k < count; ++k) {
        const PatternStep& step = steps[k];
        if (step.kind == PatternStep::star) {
            take_any_run(state, places, words);
            continue;
        }
        const std::uint64_t* set = places;
        if (step.kind == PatternStep::literal) {
            std::uint16_t row = answer.row_of[step.character];
            if (row == 0) return false;
            set += row * words;
        }
        if (step.shift > answer.length || !shift_and(state, set, words, step.shift)) return false;
    }
    return (state[answer.length / 64] >> (answer.length % 64) & 1) != 0;
}

bool compiled_match(const char* answer, const char* pattern) {
    std::size_t length = std::strlen(pattern);
    std::vector<PatternStep> steps(length + 1);
    std::size_t count = compile_pattern(pattern, length, steps.data());
    AnswerPositions positions{};
    load_positions(positions, answer, std::strlen(answer));
    return steps_match(positions, steps.data(), count);
}
