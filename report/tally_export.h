// The tally model as data for other programs (qorptally): every questionnaire in
// report order, every question that has entries, with its text, each entry with
// the five counts of the report's columns and their percentages, and the column
// totals; written as JSON or as CSV. Texts are turned from code page 437 into
// UTF-8 the way the screen draws them, so that no control byte is left in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/tally.h"

// The report's columns, in its order.
enum ExportColumn { male_column, female_column, paid_column, free_column, overall_column };
constexpr int export_columns = 5;
extern const char* const export_column_names[export_columns];

struct ExportEntry {
    std::string text; // UTF-8
    bool pattern;     // from the template, rather than an answer no entry caught
    std::int64_t counts[export_columns];
};

struct ExportQuestion {
    int number;       // 1..20
    std::string text; // UTF-8, colour codes stripped, lines ended by LF; may be empty
    std::vector<ExportEntry> entries;
    std::int64_t totals[export_columns];
};

struct ExportQuestionnaire {
    std::string name; // without trailing blanks
    std::vector<ExportQuestion> questions;
};

// Notes how many entries each question has after the template file was loaded:
// these first entries are patterns.
void remember_template_entries();

// The tally model as built, with the question texts of the polls message file.
std::vector<ExportQuestionnaire> export_tally();

// The percentage that the report shows for the count, 0 to 100; -1 where it
// shows "***".
int export_percent(std::int64_t count, std::int64_t total);

// Code page 437 bytes as UTF-8: each byte as its screen glyph, but LF stays a
// line end and CR goes.
std::string utf8_text(const char* bytes, std::size_t length);

std::string json_document(const std::vector<ExportQuestionnaire>& tally);
// RFC 4180: a heading row, then one row per entry; CR LF line ends.
std::string csv_document(const std::vector<ExportQuestionnaire>& tally);
