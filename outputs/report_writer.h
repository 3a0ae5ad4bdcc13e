// The outputs (outputs/): what the tally model becomes, the report file here, and
// JSON, CSV and the web page in tally_export.h and html_page.h. They read the
// model and never change it.
//
// The report "QORPLRPT.TXT": every questionnaire of the tally model on pages of
// its own, every question's answer entries with their counts and percentages.
#pragma once

#include <cstdint>

#include "engine/tally.h"

// Replaces "QORPLRPT.TXT" with the report; on failure the error window ends the
// program and any earlier report stays as it was.
void write_report();

// The count's share of the column total in per cent, (count * 100 + total / 2) /
// total computed without overflow for any count and total (a total of 0 counts
// as 1): 0 to 100, or -1 outside that range, where the report shows "***".
// The web page and the exports take their percentages from here, so that every
// output shows the same numbers.
int rounded_percent(std::int64_t count, std::int64_t total);

// The rounded percentage as the report shows it: " 5%", "42%", "100", or "***".
const char* percent_text(std::int64_t count, std::int64_t total);

struct ColumnSums {
    std::int64_t male, female, paid, free, overall;
};

// Space for an answer line with a key of at most 31 characters and counts of any
// size.
constexpr int answer_line_size = 256;

// The heading's first line, after its line end, as printf's "\r\nTALLYMORE'S
// BAZAARS REPORT      %28s   %s %10s" of the date, the time (at most 5
// characters) and "Page n". Returns the end of the text.
char* format_heading_line(char* out, const char* date, const char* time, std::int64_t page_number);

// The key of a question block's first line as printf's "%-8s %02d" of the
// name (at most 8 characters) and question 0..19 plus one: 11 characters and
// a NUL.
constexpr int block_key_size = 12;
void format_block_key(char* out, const char* name, int question);

// An answer entry's line as printf's "%11s   %.14s" (the key, then the text cut
// or filled with dots to 14 characters) and " %4lld(%3s)" for the male, female,
// paid and free counts and " %5lld(%3s)" for the overall one, each with its
// percentage of the column total. Returns the end of the text.
char* format_answer_line(char* out, const char* key, const AnswerTally& entry,
                         const ColumnSums& sums);
