// The questionnaire catalogue from the polls message file, and the template file.
#pragma once

#include <cstdint>

constexpr int max_questionnaires = 10;
constexpr int questions_per_questionnaire = 20;
constexpr int template_field_size = 69; // 68 characters and NUL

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

// The text last fetched from the polls message file (points into its buffer).
extern char* current_message;

void load_catalogue();
// An empty catalogue, no template table and no current message.
void reset_catalogue();
int find_catalogue_index(const char* name_field);
void load_template_tallies();

// Writes "QORPLRPT.SPC" from the template table; false when it could not be
// written (the previous file then stays as it was). True with nothing to save.
bool save_template_file();
