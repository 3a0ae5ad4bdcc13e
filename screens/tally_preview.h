// The tally of one question under a template that is not saved yet, for the
// template editor. The responses file is read once with the report's own reader,
// and the answers it would count (each user's latest response, by its rules) are
// kept in the order it counts them. A preview then counts them again through the
// tally model behind the typed template's patterns, as a report run would after
// the template was saved: the rules of counting live only in the reader and the
// tally model.
#pragma once

#include <cstdint>
#include <string>

#include "engine/tally.h"

// A failure of the report's readers while the preview uses them: the text the
// report would have shown. The editor shows it in the preview's window and goes on.
struct ReportError {
    std::string message;
};

// True once the counted answers of this run are kept.
bool counted_answers_kept();

// Reads "qorprsps.txt" and keeps its counted answers, unless they are kept
// already; tally_list is left empty for a report run. On failure false,
// with the error text the report would have shown, and nothing kept.
bool keep_counted_answers(std::string& reason);

// A question's entries as a report with this template line would list them: the
// first pattern_count are the template's patterns. tally is a record of the
// preview's own, outside tally_list, kept until the program ends.
struct QuestionPreview {
    const QuestionnaireTally* tally;
    int question; // 0..19
    int pattern_count;
    std::int64_t overall; // the responses counted
};

// Counts the kept answers under the template line ("FAVFOOD 02 y* n* *"), which
// must be sound. Memory running out throws ReportError.
QuestionPreview preview_question(const char* template_line);

// Forgets the kept answers (tests).
void forget_counted_answers();
