// The tally model as data for other programs (qorptally): every questionnaire in
// report order, every question that has entries, with its text, each entry with
// the five counts of the report's columns and their percentages, and the column
// totals; written as JSON or as CSV. Texts are turned from code page 437 into
// UTF-8 the way the screen draws them, so that no control byte is left in them.
//
// A document is made of pieces (its start, each questionnaire's start and end,
// each question, its end), so that the program writes it one question at a
// time: only that question's export is in memory beside the model.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/tally.h"

// The report's columns, in its order.
enum ExportColumn { male_column, female_column, paid_column, free_column, overall_column };
constexpr int export_columns = 5;
extern const char* const export_column_names[export_columns];

struct ExportEntry {
    std::string text; // UTF-8
    bool pattern;     // from the template, rather than an answer no entry caught
    std::int64_t counts[export_columns];
    // Each count's percentage of its column total as the report rounds it, 0 to
    // 100; -1 where the report shows "***".
    int percents[export_columns];
};

struct ExportQuestion {
    int number;       // 1..20
    std::string text; // UTF-8, colour codes stripped, lines ended by LF; may be empty
    std::vector<ExportEntry> entries;
    std::int64_t totals[export_columns];
};

// Notes how many entries each question has after the template file was loaded:
// these first entries are patterns.
void remember_template_entries();
// Forgets them: the questionnaires they were remembered for are gone.
void forget_template_entries();

// The questionnaire's name without trailing blanks, in UTF-8.
std::string export_name(const QuestionnaireTally& tally);
// Question 0..19 of the built model, with its text from the polls message file;
// a text the file cannot give whole is empty, with a line on standard error.
ExportQuestion export_question(const QuestionnaireTally& tally, int question);

// Sums the question's columns and gives each entry its percentages of them.
void total_question(ExportQuestion& question);

// Code page 437 bytes as UTF-8: each byte as its screen glyph, but LF stays a
// line end and CR goes.
std::string utf8_text(const char* bytes, std::size_t length);

// What a page names besides the tally: the board's directory and when it was made.
struct DocumentHeading {
    std::string board;
    std::string date_time;
};

// Where a document goes: text gathers in the buffer; with a file, the buffer is
// written out whenever it holds 64 KiB (and emptied), so that a question of
// many entries never has its whole text in memory. failed tells that a write
// failed; nothing more is written then.
struct DocumentOut {
    std::string text;
    std::FILE* file = nullptr;
    bool failed = false;
};
void write_when_full(DocumentOut& out);
// Writes out what the buffer holds.
void write_buffered(DocumentOut& out);

// The pieces of one format; first tells whether a questionnaire or question is
// the first of its list, empty whether the document had no questionnaire.
struct DocumentPieces {
    void (*start)(DocumentOut& out, const DocumentHeading& heading);
    void (*questionnaire_start)(DocumentOut& out, const std::string& name, bool first);
    void (*question)(DocumentOut& out, const std::string& questionnaire,
                     const ExportQuestion& question, bool first);
    void (*questionnaire_end)(DocumentOut& out);
    void (*end)(DocumentOut& out, bool empty);
};

extern const DocumentPieces json_pieces;
// RFC 4180: a heading row, then one row per entry; CR LF line ends. A cell that
// begins with =, +, -, @, TAB or CR gets a leading ' so that a spreadsheet shows
// it as text rather than running it as a formula.
extern const DocumentPieces csv_pieces;
// The same with every cell's bytes as they are.
extern const DocumentPieces csv_raw_pieces;

// Writes the built model as a document: every questionnaire, in it every question
// that has entries, made one at a time, so that beside the model only one
// question's export and 64 KiB of text are in memory. Stops after a failed
// write; what is left in the buffer is the caller's to write out.
void write_document(const DocumentPieces& pieces, const DocumentHeading& heading, DocumentOut& out);
