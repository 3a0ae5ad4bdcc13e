// The questionnaire catalogue from the polls message file, and the template file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int max_questionnaires = 10;
constexpr int questions_per_questionnaire = 20;
constexpr int template_field_size = 69; // 68 characters and NUL

// The polls message file holds the questionnaire names in messages 4 to 13, one
// per slot, and after them the texts of each slot's twenty questions.
constexpr int first_question_message = 14;

// The message with the text of question 1..20 of the questionnaire in slot 0..9.
constexpr int question_message(int slot, int question) {
    return first_question_message + slot * questions_per_questionnaire + question - 1;
}

struct QuestionnaireCatalogue {
    std::int16_t count;
    char* names[max_questionnaires]; // 9-byte fields
    std::int16_t slots[max_questionnaires];
};

extern QuestionnaireCatalogue catalogue;

// count x 20 fields of 69 bytes, or null when the catalogue is empty.
extern char* template_table;

// Field of question 1..20 of catalogue entry index.
char* template_field(int index, int question);

struct MessageFile;
// The polls message file the catalogue and the questions' texts come from, once
// the program has opened it.
extern MessageFile* polls_message_file;

// The text last fetched from the polls message file (points into its buffer).
extern char* current_message;

void load_catalogue();
// An empty catalogue, no template table and no current message.
void reset_catalogue();
int find_catalogue_index(const char* name_field);
void load_template_tallies();

// The patterns of a template line ("FAVFOOD 02 y* n* *") as the report takes
// them: at most ten words of at most 40 characters, each "^" a blank.
struct TemplatePatterns {
    char name[9];
    int number;
    int count;
    char words[10][41];
};
// False when the line has no name and question number from 1 to 20.
bool scan_template_line(const char* line, TemplatePatterns& patterns);

struct QuestionnaireTally;
// Appends the patterns to their question's entries, each one an entry of its own.
void add_template_patterns(QuestionnaireTally* tally, const TemplatePatterns& patterns);

// The template file's line with this text for question 1..20 of catalogue entry
// index, without its line end.
void format_template_line(char* out, std::size_t size, int index, int question, const char* text);

// Writes "QORPLRPT.SPC" from the template table; false when it could not be
// written (the previous file then stays as it was). True with nothing to save.
bool save_template_file();
