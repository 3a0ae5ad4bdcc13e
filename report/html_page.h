// The tally as one self-contained web page: no scripts, nothing fetched, the
// style inline, and for every question an SVG bar chart of the overall counts
// with a table of all five columns below it. Every text is escaped, so that any
// bytes in an answer show as text; the layout fits the width of a phone.
#pragma once

#include <string>
#include <vector>

#include "report/tally_export.h"

std::string html_page(const std::vector<ExportQuestionnaire>& tally);

// The text with &, <, >, " and ' as character references.
std::string html_escaped(const std::string& text);
