// The report "QORPLRPT.TXT": every questionnaire of the tally model on pages of
// its own, every question's answer entries with their counts and percentages.
#pragma once

#include <cstdint>

// Replaces "QORPLRPT.TXT" with the report; on failure the error window ends the
// program and any earlier report stays as it was.
void write_report();

// The count as a rounded percentage of the column total: " 5%", "42%", "100", or
// "***" outside 0 to 100. Valid until the next call.
const char* percent_text(std::int64_t count, std::int64_t total);
