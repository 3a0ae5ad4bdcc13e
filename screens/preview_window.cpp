/*
 * Shows how the answers counted so far would fall under the template line being edited. Everything
 * is drawn into an off-screen image, which is then shown in one go over the question frame until a
 * key is pressed. The counted answers are fetched on the first preview that finds none kept;
 * failures there or in the matching become a message inside the same frame.
 */
#include "screens/preview_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/screen_images.h"
#include "console/video.h"
#include "console/windows.h"
#include "engine/catalogue.h"
#include "outputs/report_writer.h"
#include "platform/screen.h"
#include "screens/status_windows.h"
#include "screens/tally_preview.h"
#include "screens/template_editor.h"
#include "widgets/keyboard.h"
#include "widgets/line_editor.h"

namespace {

// The window covers the question frame, rows 0 to 16.
constexpr int last_row = question_window.area.bottom;
constexpr int text_column = 3;
constexpr int text_width = 58;
// Counts are right-aligned: "1234" has length 4, starts in column 68 + 1 - 4 = 65 and ends in 68.
constexpr int count_end = 68; // the counts end in this column
constexpr int percent_column = 71;
constexpr int total_row = 15;
// Rows 14 and 15 below it hold the rule and the total.
constexpr int last_entry_row = 13;

constexpr std::uint8_t frame_attribute = 0x1A;
constexpr std::uint8_t title_attribute = 0x70;
constexpr std::uint8_t text_attribute = 0x1F;
constexpr std::uint8_t count_attribute = 0x1E;
constexpr std::uint8_t heading_attribute = 0x1B;

void put(ScreenImage& image, int column, int row, const char* text, std::size_t length,
         std::uint8_t attribute) {
    // Text is cut at column 80, as it would otherwise run on into the next row. A cell is two
    // bytes, the character and then its attribute.
    for (std::size_t i = 0; i < length && column + static_cast<int>(i) < 80; ++i) {
        std::uint8_t* cell = image.cells + cell_at(row, column + static_cast<int>(i));
        cell[0] = static_cast<std::uint8_t>(text[i]);
        cell[1] = attribute;
    }
}

void put(ScreenImage& image, int column, int row, const char* text, std::uint8_t attribute) {
    put(image, column, row, text, std::strlen(text), attribute);
}

// The frame in code page 437 lines, blank inside, with its title and the key
// hint in the bottom border.
void draw_frame(ScreenImage& image, const char* title) {
    for (int row = 0; row <= last_row; ++row) {
        std::string line(80, row == 0 || row == last_row ? '\xC4' : ' ');
        line.front() = row == 0 ? '\xDA' : row == last_row ? '\xC0' : '\xB3';
        line.back() = row == 0 ? '\xBF' : row == last_row ? '\xD9' : '\xB3';
        put(image, 0, row, line.data(), line.size(), frame_attribute);
    }
    put(image, 2, 0, title, title_attribute);
    const char hint[] = "<Hit any key to return to the template>";
    put(image, (80 - static_cast<int>(std::strlen(hint))) / 2, last_row, hint, frame_attribute);
}

void put_count(ScreenImage& image, int row, std::int64_t count) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(count));
    put(image, count_end + 1 - length, row, digits, count_attribute);
}

void put_entry(ScreenImage& image, int row, const AnswerTally& entry, std::int64_t overall) {
    // Cutting the text at 58 characters ends it in column 60 at the latest, which leaves room for
    // the count.
    put(image, text_column, row, entry.text, strnlen(entry.text, text_width), text_attribute);
    put_count(image, row, entry.total);
    put(image, percent_column, row, percent_text(entry.total, overall), count_attribute);
}

// The entries that no pattern caught, most frequent first (ties in list order).
std::vector<const AnswerTally*> uncaught_answers(const QuestionPreview& preview) {
    std::vector<const AnswerTally*> answers;
    int index = 0;
    // The first pattern_count entries come from the template, so those from that index on were
    // added for answers that matched nothing. The vector points to the preview's own entries and
    // is good only while these exist.
    for (const AnswerTally* entry : question_entries(*preview.tally, preview.question))
        if (index++ >= preview.pattern_count) answers.push_back(entry);
    // The sort has to be stable to keep equal counts in list order.
    std::stable_sort(
        answers.begin(), answers.end(),
        [](const AnswerTally* a, const AnswerTally* b) { return a->total > b->total; });
    return answers;
}

// Below the patterns from row: a heading and as many answers as fit; the last
// row tells how many more there are when not all fit.
void draw_uncaught(ScreenImage& image, int row, const QuestionPreview& preview) {
    std::vector<const AnswerTally*> answers = uncaught_answers(preview);
    // The heading needs at least one row under it, so nothing is drawn when the patterns already
    // reach the last entry row.
    if (answers.empty() || row >= last_entry_row) return;
    char heading[64];
    std::snprintf(heading, sizeof heading, "Answers that no pattern catches: %zu", answers.size());
    put(image, text_column - 1, row++, heading, heading_attribute);
    for (std::size_t i = 0; i < answers.size() && row <= last_entry_row; ++i, ++row) {
        // The closing line takes the place of an answer and counts it too. With 10 answers and the
        // heading in row 5, rows 6 to 12 show seven, and row 13 says "... and 3 more". A single
        // answer left for the last row is shown itself.
        if (row == last_entry_row && i + 1 < answers.size()) {
            std::snprintf(heading, sizeof heading, "... and %zu more", answers.size() - i);
            put(image, text_column, row, heading, heading_attribute);
            return;
        }
        put_entry(image, row, *answers[i], preview.overall);
    }
}

void draw_tally(ScreenImage& image, const QuestionPreview& preview) {
    put(image, text_column, 1, "Pattern or answer", heading_attribute);
    put(image, count_end - 4, 1, "Count", heading_attribute);
    put(image, percent_column, 1, "  %", heading_attribute);
    int row = 2;
    const QuestionEntries entries = question_entries(*preview.tally, preview.question);
    // Patterns are listed in template order, even those with a count of 0, so the operator sees
    // which ones catch nothing.
    for (int i = 0; i < preview.pattern_count; ++i)
        put_entry(image, row++, *entries[static_cast<std::uint32_t>(i)], preview.overall);
    draw_uncaught(image, row, preview);
    put(image, count_end - 7, total_row - 1, "--------", count_attribute);
    put(image, text_column, total_row, "Total", text_attribute);
    put_count(image, total_row, preview.overall);
}

void draw_error(ScreenImage& image, const std::string& reason) {
    std::size_t start = reason.find_first_not_of(' ');
    // A reason of blanks only is kept as it is, because substr with npos would throw.
    std::string text = start == std::string::npos ? reason : reason.substr(start);
    put(image, (80 - static_cast<int>(text.size())) / 2, 7, text.data(), text.size(),
        count_attribute);
}

// The template line of the current question as the template file would hold it
// after the field is ended.
std::string typed_template_line(const char* field_text) {
    // Works on a copy, so that trimming leaves the field being edited alone. The array starts
    // zeroed and strncpy fills at most all but its last byte, so the text always ends in NUL.
    char text[template_field_size] = {};
    std::strncpy(text, field_text, sizeof text - 1);
    trim_trailing(text);
    char line[template_field_size + 32];
    format_template_line(line, sizeof line, current_index, current_question, text);
    return line;
}

// The preview's window, or its error.
void draw_preview(ScreenImage& image, const char* field_text) {
    char title[64];
    std::snprintf(title, sizeof title, " Tally of question %d with this template ",
                  current_question);
    draw_frame(image, title);
    std::string reason;
    // Reading the answers happens only while none are kept; later previews just match them again.
    // The reading window is drawn on the screen itself, not in the image, and the preview then
    // covers it.
    if (!counted_answers_kept()) {
        show_reading_window();
        if (!keep_counted_answers(reason)) {
            draw_error(image, reason);
            return;
        }
    }
    try {
        // The matching is done before draw_tally puts anything in the image, so an error from it
        // shows in an otherwise blank frame.
        draw_tally(image, preview_question(typed_template_line(field_text).c_str()));
    } catch (const ReportError& error) {
        draw_error(image, error.message);
    } catch (const std::bad_alloc&) {
        draw_error(image, "OUT OF MEMORY ERROR!");
    }
}

} // namespace

void show_tally_preview(const char* field_text) {
    static ScreenImage under;
    static ScreenImage image;
    // The screen is saved before draw_preview, which may show the reading window, so that
    // restoring it removes that window as well.
    save_screen(&under);
    set_cursor_shape(CursorShape::hidden);
    // The image is static and still holds the preview before, so it is cleared first.
    image = ScreenImage{};
    draw_preview(image, field_text);
    // The conversion comes after all drawing, so that it covers every attribute set above.
    convert_image_to_mono(&image);
    show_window(&image, 0, 0, 79, last_row);
    set_window_origin(0, 0);
    read_key();
    restore_cursor_shape();
    restore_screen(&under);
}
