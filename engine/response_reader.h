// The responses file "qorprsps.txt", read from its end towards its beginning and
// counted into the tally model.
#pragma once

#include <cstddef>

struct QuestionnaireTally;

// While set, the answers that read_responses would count go to this function
// instead of the tally model, where their users are still marked as counted:
// the template editor's preview keeps them, to count them again with the
// template being typed.
using CountedAnswerHook = void (*)(const QuestionnaireTally* tally, int question,
                                   const char* answer, std::size_t length, bool male, bool paid);
extern CountedAnswerHook counted_answer_hook;

// Counts "qorprsps.txt" into the tally model, newest line first; only the latest
// response of each user to each questionnaire is counted.
void read_responses();
