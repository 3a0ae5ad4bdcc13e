#include "outputs/html_page.h"

#include <algorithm>
#include <numeric>

#include "outputs/report_writer.h"
#include "support/html_text.h"

namespace {

// Scripts, frames, fonts and images from anywhere are refused; only the inline
// style applies. The charts are drawn at their own size (no viewBox to scale
// them), so that their text is the table's size at every width.
constexpr const char* style = R"(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<style>
body { font-family: sans-serif; font-size: 16px; margin: 0 auto; padding: 0.5em 1em; max-width: 50em; color: #222; background: #fff; }
h1 { font-size: 1.4em; }
h2 { font-size: 1.2em; border-bottom: 2px solid #2a5db0; margin-top: 2em; }
h3 { font-size: 1em; margin-bottom: 0.2em; }
.question { white-space: pre-wrap; margin: 0.2em 0 0.5em; }
svg { display: block; width: 100%; }
svg text { font-family: sans-serif; font-size: 14px; fill: #222; white-space: pre; }
svg rect { fill: #2a5db0; }
svg .others rect { fill: #8a9bb8; }
.table { overflow-x: auto; }
table { border-collapse: collapse; font-size: 14px; margin: 0.5em 0 1.5em; }
th, td { padding: 0.2em 0.4em; text-align: right; border-bottom: 1px solid #ddd; white-space: nowrap; }
th:first-child, td:first-child { text-align: left; overflow-wrap: anywhere; max-width: 16em; white-space: pre-wrap; }
tfoot td { font-weight: bold; }
summary { cursor: pointer; margin: 0.3em 0; }
.pattern { font-family: monospace; }
</style>
)";

constexpr std::size_t chart_bars = 20;   // the rest of the entries share one bar
constexpr std::size_t label_length = 40; // characters; a longer label ends in an ellipsis
constexpr int bar_share = 65;            // per cent of the width for the longest bar
constexpr int row_height = 36;

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// A percentage as the report rounds it: "42%", or "***" outside 0 to 100.
std::string percent_label(int percent) {
    return percent < 0 ? "***" : number(percent) + "%";
}

// The entry's text; an empty answer is named.
std::string shown_text(const ExportEntry& entry) {
    return entry.text.empty() ? "(empty answer)" : entry.text;
}

// The first label_length characters of the UTF-8 text, and an ellipsis when
// there were more.
std::string label_text(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == label_length - 1) return text.substr(0, i) + "\u2026";
    }
    return text;
}

// The entries' positions, the most counted first; equal counts keep the
// report's order.
std::vector<std::size_t> by_count(const ExportQuestion& question) {
    std::vector<std::size_t> order(question.entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return question.entries[a].counts[overall_column] >
               question.entries[b].counts[overall_column];
    });
    return order;
}

// One bar: its label (the full text in the tooltip) above, the bar, then the
// count and percentage.
void append_bar(std::string& out, int y, const std::string& full_text, std::int64_t count,
                int percent, std::int64_t most, bool others) {
    std::int64_t width = count * bar_share * 100 / most; // hundredths of a per cent
    std::string x = number(width / 100) + "." + number(width % 100 / 10) + "%";
    out += others ? "<g class=\"others\"><title>" : "<g><title>";
    out.append(html_escaped(full_text)).append("</title><text x=\"0\" y=\"");
    out.append(number(y + 14)).append("\">").append(html_escaped(label_text(full_text)));
    out += "</text>";
    out += "<rect x=\"0\" y=\"" + number(y + 18) + "\" width=\"" + (width == 0 ? "1" : x) +
           "\" height=\"14\"/>";
    out += "<text x=\"" + x + "\" dx=\"6\" y=\"" + number(y + 30) + "\">" + number(count) + " (" +
           percent_label(percent) + ")</text></g>\n";
}

// The most counted entries, one bar each, and the rest in one "others" bar.
void append_chart(std::string& out, const ExportQuestion& question,
                  const std::vector<std::size_t>& order) {
    const std::size_t bars = std::min(order.size(), chart_bars);
    const std::size_t others = order.size() - bars;
    std::int64_t others_count = 0;
    for (std::size_t i = bars; i < order.size(); ++i)
        others_count += question.entries[order[i]].counts[overall_column];
    std::int64_t most = std::max<std::int64_t>(others_count, 1);
    if (bars > 0) most = std::max(most, question.entries[order[0]].counts[overall_column]);
    const std::int64_t total = question.totals[overall_column];
    const std::size_t rows = bars + (others > 0 ? 1 : 0);
    out += "<svg height=\"" + number(static_cast<std::int64_t>(rows) * row_height + 4) +
           "\" role=\"img\" aria-label=\"Overall counts of question " + number(question.number) +
           "\">\n";
    for (std::size_t i = 0; i < bars; ++i) {
        const ExportEntry& entry = question.entries[order[i]];
        append_bar(out, static_cast<int>(i) * row_height, shown_text(entry),
                   entry.counts[overall_column], entry.percents[overall_column], most, false);
    }
    if (others > 0)
        append_bar(out, static_cast<int>(bars) * row_height,
                   others == 1 ? "1 other answer"
                               : "All " + number(static_cast<std::int64_t>(others)) + " others",
                   others_count, rounded_percent(others_count, total), most, true);
    out += "</svg>\n";
}

// The counts, each with its percentage when there are percentages.
void append_cells(std::string& out, const std::int64_t* counts, const int* percents) {
    for (int column = 0; column < export_columns; ++column) {
        out += "<td>" + number(counts[column]);
        if (percents != nullptr) out += " (" + percent_label(percents[column]) + ")";
        out += "</td>";
    }
}

// Every entry in the order of the chart; a long list is folded away.
void append_table(DocumentOut& out, const ExportQuestion& question,
                  const std::vector<std::size_t>& order) {
    const bool folded = order.size() > chart_bars;
    if (folded)
        out.text += "<details><summary>All " + number(static_cast<std::int64_t>(order.size())) +
                    " patterns and answers</summary>\n";
    out.text += "<div class=\"table\"><table>\n<thead><tr><th>Pattern or answer</th><th>Male</th>"
                "<th>Female</th><th>Paid</th><th>Free</th><th>Overall</th></tr></thead>\n<tbody>\n";
    for (std::size_t index : order) {
        const ExportEntry& entry = question.entries[index];
        out.text += entry.pattern ? "<tr><td class=\"pattern\">" : "<tr><td>";
        out.text += html_escaped(shown_text(entry)) + "</td>";
        append_cells(out.text, entry.counts, entry.percents);
        out.text += "</tr>\n";
        write_when_full(out);
    }
    out.text += "</tbody>\n<tfoot><tr><td>Total</td>";
    append_cells(out.text, question.totals, nullptr);
    out.text += "</tr></tfoot>\n</table></div>\n";
    if (folded) out.text += "</details>\n";
}

void page_start(DocumentOut& out, const DocumentHeading& heading) {
    std::string title = "Poll and questionnaire results";
    if (!heading.board.empty()) title += ": " + html_escaped(heading.board);
    if (!heading.date_time.empty()) title += ", " + html_escaped(heading.date_time);
    out.text += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n";
    out.text += style;
    out.text += "<title>" + title + "</title>\n</head>\n<body>\n<h1>" + title + "</h1>\n";
}

void questionnaire_start(DocumentOut& out, const std::string& name, bool) {
    out.text += "<section>\n<h2>" + html_escaped(name) + "</h2>\n";
}

void question_piece(DocumentOut& out, const std::string&, const ExportQuestion& question, bool) {
    out.text += "<h3>Question " + number(question.number) + "</h3>\n";
    if (!question.text.empty())
        out.text += "<p class=\"question\">" + html_escaped(question.text) + "</p>\n";
    const std::vector<std::size_t> order = by_count(question);
    append_chart(out.text, question, order);
    append_table(out, question, order);
}

void questionnaire_end(DocumentOut& out) {
    out.text += "</section>\n";
}

void page_end(DocumentOut& out, bool empty) {
    if (empty) out.text += "<p>No questionnaire has answers or templates.</p>\n";
    out.text += "</body>\n</html>\n";
}

} // namespace

const DocumentPieces html_pieces = {page_start, questionnaire_start, question_piece,
                                    questionnaire_end, page_end};
