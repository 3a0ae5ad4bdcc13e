// Lines of a responses file with the fields in their columns, and the entries
// that reading such a file counted, for the tests of the reader and its rules.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/tally.h"

// One response line with the fields in their columns, the answer from column 45.
inline std::string response(const char* name, int question, const char* user, const char* codes,
                            const char* answer) {
    char line[300];
    std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\n", name, question, user, codes, answer);
    return line;
}

struct Counts {
    std::int64_t total, male, paid;
    bool operator==(const Counts&) const = default;
};

using Entries = std::vector<std::pair<std::string, Counts>>;

inline std::vector<std::pair<std::string, Counts>> entries_of(const char* name, int question) {
    std::vector<std::pair<std::string, Counts>> entries;
    QuestionnaireTally* tally = find_questionnaire(name);
    if (tally == nullptr) return entries;
    for (AnswerTally* e : question_entries(*tally, question - 1))
        entries.push_back({e->text, {e->total, e->male, e->paid}});
    return entries;
}
