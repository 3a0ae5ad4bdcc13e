/*
 * Builds the whole page in one string that the append functions extend in page order: the fixed
 * head, a section per questionnaire, and for each question a heading, its text, the chart and the
 * table. Names, question texts and answers pass through html_escaped on the way in. The chart
 * draws the overall column alone, while the table walks all columns of the same count and total
 * arrays, so both show the same figures.
 */
#include "report/html_page.h"

#include <algorithm>

namespace {

// Scripts, frames, fonts and images from anywhere are refused; only the inline
// style applies.
constexpr const char* page_start = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Poll and questionnaire results</title>
<style>
body { font-family: sans-serif; margin: 0 auto; padding: 0.5em 1em; max-width: 50em; color: #222; background: #fff; }
h1 { font-size: 1.4em; }
h2 { font-size: 1.2em; border-bottom: 2px solid #2a5db0; margin-top: 2em; }
h3 { font-size: 1em; margin-bottom: 0.2em; }
.question { white-space: pre-wrap; margin: 0.2em 0 0.5em; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: sans-serif; font-size: 13px; fill: #222; }
svg rect { fill: #2a5db0; }
.table { overflow-x: auto; }
table { border-collapse: collapse; font-size: 0.85em; margin: 0.5em 0 1.5em; }
th, td { padding: 0.2em 0.4em; text-align: right; border-bottom: 1px solid #ddd; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; overflow-wrap: anywhere; max-width: 16em; white-space: pre-wrap; }
tfoot td { font-weight: bold; }
.pattern { font-family: monospace; }
</style>
</head>
<body>
<h1>Poll and questionnaire results</h1>
)";

// These are units of the viewBox, not pixels: the style stretches the chart to the page's width
// and the units scale with it.
constexpr int chart_width = 400;
constexpr int bar_left = 0;
constexpr int bar_room = 300; // the longest bar; its count and percentage follow
// Within a row the text's baseline is at 13 and the bar runs from 17 to 31, which leaves 5 units
// before the next row.
constexpr int row_height = 36;

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// A negative result of export_percent is shown as "***", never as a number.
std::string percent_text(std::int64_t count, std::int64_t total) {
    int percent = export_percent(count, total);
    return percent < 0 ? "***" : number(percent) + "%";
}

// The entry's text escaped; an empty answer is named.
std::string shown_text(const ExportEntry& entry) {
    // The result is already escaped; escaping it again would show "&lt;" on the page where "<" is
    // meant.
    return entry.text.empty() ? "(empty answer)" : html_escaped(entry.text);
}

// One bar per entry: its text above, the bar, then the count and percentage.
void append_chart(std::string& out, const ExportQuestion& question) {
    // Starting at 1 keeps the division for the bar width defined when every count is 0.
    std::int64_t most = 1;
    for (const ExportEntry& entry : question.entries)
        most = std::max(most, entry.counts[overall_column]);
    // Three entries give 3 * 36 + 4 = 112 units.
    int height = static_cast<int>(question.entries.size()) * row_height + 4;
    out += "<svg viewBox=\"0 0 " + number(chart_width) + " " + number(height) +
           "\" role=\"img\" aria-label=\"Overall counts of question " + number(question.number) +
           "\">\n";
    int y = 0;
    for (const ExportEntry& entry : question.entries) {
        std::int64_t count = entry.counts[overall_column];
        // Multiplied before dividing, as integer division would turn every fraction into 0: 3 of
        // at most 8 gives 900 / 8 = 112.
        std::int64_t width = count * bar_room / most;
        // Used twice: as the title, which browsers show as a tooltip, and as the visible line,
        // which SVG does not wrap when it is long.
        std::string text = shown_text(entry);
        out.append("<g><title>").append(text).append("</title><text x=\"");
        out.append(number(bar_left)).append("\" y=\"").append(number(y + 13)).append("\">");
        out.append(text).append("</text>");
        // A count of 0 still gets a bar one unit wide, so that the row shows where its bar would
        // begin.
        out += "<rect x=\"" + number(bar_left) + "\" y=\"" + number(y + 17) + "\" width=\"" +
               number(std::max<std::int64_t>(width, 1)) + "\" height=\"14\"/>";
        // The percentage is of the question's total, but the bar is measured against the largest
        // entry: the longest bar need not stand for 100%.
        out += "<text x=\"" + number(bar_left + width + 6) + "\" y=\"" + number(y + 29) + "\">" +
               number(count) + " (" +
               html_escaped(percent_text(count, question.totals[overall_column])) +
               ")</text></g>\n";
        y += row_height;
    }
    out += "</svg>\n";
}

// Both arrays are read up to export_columns. Each percentage is of its own column's total; null
// totals leave the percentages out, as the total row needs.
void append_cells(std::string& out, const char* tag, const std::int64_t* counts,
                  const std::int64_t* totals) {
    for (int column = 0; column < export_columns; ++column) {
        out += std::string("<") + tag + ">" + number(counts[column]);
        if (totals != nullptr)
            out += " (" + html_escaped(percent_text(counts[column], totals[column])) + ")";
        out += std::string("</") + tag + ">";
    }
}

void append_table(std::string& out, const ExportQuestion& question) {
    // The headings must stand in the index order of the counts, because append_cells writes the
    // cells by index.
    out += "<div class=\"table\"><table>\n<thead><tr><th>Pattern or answer</th><th>Male</th>"
           "<th>Female</th><th>Paid</th><th>Free</th><th>Overall</th></tr></thead>\n<tbody>\n";
    for (const ExportEntry& entry : question.entries) {
        out += entry.pattern ? "<tr><td class=\"pattern\">" : "<tr><td>";
        out += shown_text(entry) + "</td>";
        append_cells(out, "td", entry.counts, question.totals);
        out += "</tr>\n";
    }
    out += "</tbody>\n<tfoot><tr><td>Total</td>";
    append_cells(out, "td", question.totals, nullptr);
    out += "</tr></tfoot>\n</table></div>\n";
}

void append_question(std::string& out, const ExportQuestion& question) {
    out += "<h3>Question " + number(question.number) + "</h3>\n";
    if (!question.text.empty())
        out += "<p class=\"question\">" + html_escaped(question.text) + "</p>\n";
    append_chart(out, question);
    append_table(out, question);
}

} // namespace

// Each input character is replaced once, so the & of a new reference is not escaped again: "a<b"
// becomes "a&lt;b". Bytes of 80h and above pass unchanged, which keeps UTF-8 sequences whole. With
// both quotes replaced, the result also fits inside an attribute value.
std::string html_escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string html_page(const std::vector<ExportQuestionnaire>& tally) {
    std::string out = page_start;
    // An empty tally still gives a complete page, with this line in place of the sections.
    if (tally.empty()) out += "<p>No questionnaire has answers or templates.</p>\n";
    for (const ExportQuestionnaire& questionnaire : tally) {
        out += "<section>\n<h2>" + html_escaped(questionnaire.name) + "</h2>\n";
        for (const ExportQuestion& question : questionnaire.questions)
            append_question(out, question);
        out += "</section>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}
