// Answers counted into the tally model on threads of their own, each question's
// in the order they are given, while the main thread goes on reading lines:
// looking answers up is the larger half of the work on a large responses file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tally.h"

struct AnswerCounter;

// The counting threads worth starting for a responses file of file_size bytes:
// two where the process may run on more than one processor and the file is large
// enough for the main thread to wait on one (each then counts about half the
// questions), else one. A test may ask for another number (0: as the processors
// and the size allow again).
int counting_threads(std::int64_t file_size);
void set_counting_threads_for_tests(int threads);

// Starts counting threads, at most threads of them (1 or 2), the questions shared
// out between them; null when no thread (or no memory for one) can be had: the
// caller counts for itself.
AnswerCounter* start_answer_counter(int threads);

// Counts the answer as tally_answer does, later; the text (at most 255 bytes, as
// an answer read from a line) is copied.
void count_later(AnswerCounter* counter, QuestionnaireTally* tally, int question, const char* text,
                 std::size_t length, bool male, bool paid);

// Waits until every answer given is counted and ends the threads. Memory running
// out on a thread ends the program here (or at count_later) in the error window.
void finish_answer_counter(AnswerCounter* counter);

// Ends the threads at once, whatever is left uncounted (a run ended early); null
// does nothing.
void stop_answer_counter(AnswerCounter* counter);
