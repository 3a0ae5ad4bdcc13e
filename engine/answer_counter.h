// Answers counted into the tally model on a thread of their own, in the order
// they are given, while the main thread goes on reading lines: looking answers
// up is the larger half of the work on a large responses file.
#pragma once

#include <cstddef>

#include "engine/tally.h"

struct AnswerCounter;

// Null when no thread (or no memory for one) can be had: the caller counts for
// itself.
AnswerCounter* start_answer_counter();

// Counts the answer as tally_answer does, later; the text (at most 255 bytes, as
// an answer read from a line) is copied.
void count_later(AnswerCounter* counter, QuestionnaireTally* tally, int question, const char* text,
                 std::size_t length, bool male, bool paid);

// Waits until every answer given is counted and ends the thread. Memory running
// out on the thread ends the program here (or at count_later) in the error window.
void finish_answer_counter(AnswerCounter* counter);

// Ends the thread at once, whatever is left uncounted (a run ended early); null
// does nothing.
void stop_answer_counter(AnswerCounter* counter);
