/*
 * Writes the program's global tally list out as text and adds entries with chosen counts to it.
 * Questions are printed from 0, so an entry added for question 1 shows as 0.
 */
#include "support/tally_text.h"

#include "engine/tally.h"

std::string model_text() {
    std::string text;
    for (QuestionnaireTally* t = tally_list.head; t; t = t->next)
        for (int q = 0; q < tally_questions; ++q)
            for (AnswerTally* e : question_entries(*t, q))
                text += std::string(t->name) + "|" + std::to_string(q) + "|" + e->text + "|" +
                        std::to_string(e->total) + "," + std::to_string(e->male) + "," +
                        std::to_string(e->paid) + "\n";
    return text;
}

void add_entry(const char* name, int question, const char* text, std::int64_t total,
               std::int64_t male, std::int64_t paid) {
    AnswerTally* entry = add_pattern_entry(find_or_add_questionnaire(name), question - 1, text);
    // The counts are set, not added to.
    entry->total = total;
    entry->male = male;
    entry->paid = paid;
}
