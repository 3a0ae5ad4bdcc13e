// Who is counted: only the latest response of each user to each questionnaire,
// the file being read newest line first, and the rule that marks a user counted.
#pragma once

#include <cstddef>

#include "engine/response_line_scanner.h"
#include "engine/tally.h"

// Question 1 marks the user: once a user's line of question 1 is counted, that
// user is counted in the questionnaire and every older line of theirs there is
// passed over. The one statement of the rule: the reader (through
// mark_counted_user) and the tests' reference of the batch path both ask it.
constexpr bool marks_user(int question_number) {
    return question_number == 1;
}

// Marks the line's user as counted in the questionnaire when its question marks
// users; true when it did.
inline bool mark_counted_user(QuestionnaireTally* tally, int question_number, const char* user_id,
                              std::size_t length) {
    if (!marks_user(question_number)) return false;
    add_seen_user(tally, user_id, length);
    return true;
}

// Forgets the lines of an earlier read of the file.
void forget_last_user();

// A line of the last user's visit laid out as its line before: its fields are
// found as the scanner would find them, without scanning.
bool repeats_last_user(const char* line, std::size_t length, FieldsInLine& fields,
                       const char*& rest);

// The questionnaire that the answer of a sound line (four fields found, rest
// just past the fourth) counts in, or null when its user is already counted
// there and the line is passed over: the one decision of who is counted, for
// every line. A line that repeats_last_user found is the last user's and costs
// nothing more; any other line's user is looked up and becomes the last user.
QuestionnaireTally* questionnaire_to_count(const char* line, const FieldsInLine& fields,
                                           const char* rest, bool repeats_last);

// After a line's answer is counted: the rule of question 1, on the user and on
// the last user's cache.
void note_answer_counted(QuestionnaireTally* tally, const FieldsInLine& fields);
