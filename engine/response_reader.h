// The responses file "qorprsps.txt", read from its end towards its beginning and
// counted into the tally model.
#pragma once

#include <cstddef>

struct QuestionnaireTally;

// Where the answers that read_responses counts go instead of the tally model (their
// users are still marked as counted): the template editor's preview keeps them, to
// count them again with the template being typed.
using CountedAnswerHook = void (*)(const QuestionnaireTally* tally, int question,
                                   const char* answer, std::size_t length, bool male, bool paid);

// Counts "qorprsps.txt" into the tally model, or gives each counted answer to
// keep when it is not null; newest line first, only the latest response of each
// user to each questionnaire. Progress and failures go through engine_reports.
void read_responses(CountedAnswerHook keep = nullptr);
