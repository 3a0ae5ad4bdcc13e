// The batch path written plainly, for its fast paths to be checked against: the
// responses file read one byte at a time from its end, each line parsed by the C
// library's sscanf, the answer taken from column 45, questionnaires, counted
// users and answer entries kept in plain lists in their order, one thread. It
// shares nothing with the program but wildcard_match (itself checked against a
// recursive matcher by the wildcard fuzz target), the rule of which question
// marks a user counted (marks_user, stated once) and the tally model's shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The fields of "%8c%d%29s%1s%1s".
struct ReferenceFields {
    char name[9];
    int number;
    char user_id[30];
    char sex[2];
    char payment[2];
};

struct ReferenceEntry {
    std::string text;
    std::int64_t total, male, paid;
};

struct ReferenceQuestionnaire {
    std::string name;
    std::vector<std::string> counted_users;
    std::vector<ReferenceEntry> answers[20];
};

struct ReferenceTally {
    std::vector<ReferenceQuestionnaire> questionnaires;
};

// The lines of the bytes, newest first, as a reader of the file from its end
// delivers them: CR bytes gone, NUL bytes as blanks, each cut to 254 characters.
// A last byte that is a line feed ends the last line; at the beginning of the
// file a line of nothing but CR bytes is no line.
std::vector<std::string> reference_lines_backwards(const std::string& bytes);

// The C library's sscanf with "%8c%d%29s%1s%1s": the count of fields converted.
int reference_scan(const char* line, ReferenceFields& fields);

// The program's tally model as it stands (the template patterns, before the
// responses are read), as the reference's starting point.
ReferenceTally reference_of_model();

// Counts one answer as the rules do: in the first entry of the question whose
// text matches it as a pattern, else in a new entry holding it.
void reference_count_answer(ReferenceTally& tally, const std::string& name, int question,
                            const std::string& answer, bool male, bool paid);

// Counts the responses file's bytes, newest line first, only the latest response
// of each user to each questionnaire. False at a bad line: the lines before it
// are counted, the rest are not.
bool reference_read_responses(ReferenceTally& tally, const std::string& bytes);

// The tally as model_text (support/tally_text.h) shows the program's model.
std::string reference_text(const ReferenceTally& tally);
