/*
 * Writes the tally as a paged text report. write_report walks the questionnaires, starts a page
 * for each and prints one block per question that has answers. All text goes through put into one
 * buffer, which flush_pending empties into a replacement file that is committed at the end. The
 * page counter, lines left and buffer are shared by the functions here, so write_report must set
 * them up before anything is printed.
 */
#include "report/report_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "report/status_windows.h"
#include "report/tally.h"
#include "support/date_time.h"
#include "support/spr.h"

namespace {

constexpr std::int64_t lines_per_page = 52;
constexpr std::size_t flush_size = 1 << 20;

platform::Replacement report_file;
constexpr std::size_t longest_put = 512; // texts given to put are shorter
char* pending;                           // not yet written, line ends already CR LF
std::size_t pending_size;
std::int64_t page_number;
std::int64_t lines_left;
char report_date[10];
char report_time[6];

void flush_pending() {
    if (pending_size == 0) return;
    if (!platform::write_replacement(report_file, pending, pending_size)) {
        platform::abandon_replacement(report_file);
        show_error_and_exit("  Can't write QORPLRPT.TXT!");
    }
    pending_size = 0;
}

// Text-mode output: every line feed goes out as CR LF.
void put(const char* text, std::size_t length) {
    // "a", a line feed and "b" go out as four bytes. What follows the last line feed is copied
    // after the loop.
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(text, '\n', length)));) {
        std::size_t before = static_cast<std::size_t>(lf - text);
        std::memcpy(pending + pending_size, text, before);
        std::memcpy(pending + pending_size + before, "\r\n", 2);
        pending_size += before + 2;
        text = lf + 1;
        length -= before + 1;
    }
    std::memcpy(pending + pending_size, text, length);
    pending_size += length;
    // Tested after the copy, so each put starts with less than flush_size pending and the buffer
    // needs spare room for one text.
    if (pending_size >= flush_size) flush_pending();
}

void put(const char* text) {
    put(text, std::strlen(text));
}

__attribute__((format(printf, 1, 2))) void put_format(const char* format, ...) {
    char text[longest_put];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a text that would pass 511 characters, which keeps it within what put may be given.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    put(text);
}

// reserve is the number of lines the caller prints next, 0 when no block is known yet.
void page_heading(std::int64_t reserve) {
    ++page_number;
    // Date and time are taken once, so that every page carries the same ones even when the clock
    // moves on during the run.
    if (page_number == 1) {
        std::snprintf(report_date, sizeof report_date, "%s", date_text(packed_date_today()));
        std::snprintf(report_time, sizeof report_time, "%-5.5s", time_text(packed_time_now()));
    } else {
        put("\f");
    }
    put_format("\nTALLYMORE'S BAZAARS REPORT      %28s   %s %10s\n\n\n\n", report_date, report_time,
               spr("Page %lld", static_cast<long long>(page_number)));
    put_format("%79s\n", "Male     Female     Paid      Free     Overall");
    put_format("%79s\n", "-------   -------   -------   -------    -------");
    lines_left = lines_per_page - reserve;
}

// A block is never split: one that does not fit below the blocks already on the
// page begins a new page.
void reserve_lines(std::int64_t lines) {
    // True just after page_heading(0). The first block stays on this page even if it is too long:
    // 63 lines leave -11, and the next block starts a new page. Without this case a long block
    // would leave a page with headings alone.
    if (lines_left == lines_per_page) {
        lines_left = lines_per_page - lines;
        return;
    }
    lines_left -= lines;
    if (lines_left < 0) page_heading(lines);
}

void answer_line(const char* key, const AnswerTally& entry, const ColumnSums& sums) {
    // format_answer_line returns the address of the closing NUL, so the difference is the length.
    char text[answer_line_size];
    put(text, static_cast<std::size_t>(format_answer_line(text, key, entry, sums) - text));
}

void question_block(const QuestionnaireTally& tally, int question) {
    ColumnSums sums{};
    std::int64_t entries = 0;
    // A first pass for the sums: the percentages on the very first line already need the column
    // totals.
    for (const AnswerTally* entry = tally.answer_head[question]; entry; entry = entry->next) {
        sums.male += entry->male;
        sums.female += entry->total - entry->male;
        sums.paid += entry->paid;
        sums.free += entry->total - entry->paid;
        sums.overall += entry->total;
        ++entries;
    }
    if (entries == 0) return;
    char key[32];
    // Eight characters, a space and two digits make the 11 columns that format_answer_line gives
    // the key.
    std::snprintf(key, sizeof key, "%-8s %02d", tally.name, question + 1);
    // Each answer line begins with a line feed; the rule, the sums and the closing line feed are
    // the other 3.
    reserve_lines(entries + 3);
    for (const AnswerTally* entry = tally.answer_head[question]; entry; entry = entry->next) {
        answer_line(key, *entry, sums);
        // Later lines of the block show blanks in place of the key.
        key[0] = 0;
    }
    put_format("\n%34s %9s %9s %9s %10s", "----", "----", "----", "----", "-----");
    // A count's last digit stands in column 11 + 3 + 14 + 1 + 4 = 33, and the next ones 10 further
    // on, so each sum ends under its counts.
    put_format("\n%33lld %9lld %9lld %9lld %10lld\n", static_cast<long long>(sums.male),
               static_cast<long long>(sums.female), static_cast<long long>(sums.paid),
               static_cast<long long>(sums.free), static_cast<long long>(sums.overall));
}

// A text longer than the width is not cut but pushes the rest of the line to the right. No NUL is
// added.
char* right_aligned(char* out, const char* text, std::size_t length, std::size_t width) {
    for (std::size_t i = length; i < width; ++i) *out++ = ' ';
    std::memcpy(out, text, length);
    return out + length;
}

// " %*lld(%3s)" with the count's percentage of the column total.
char* count_field(char* out, std::int64_t count, std::int64_t total, std::size_t width) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* first = end;
    // Negated as unsigned, since the lowest 64-bit value has no positive signed counterpart.
    std::uint64_t value = count < 0 ? 0 - static_cast<std::uint64_t>(count) : count;
    do {
        *--first = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (count < 0) *--first = '-';
    *out++ = ' ';
    out = right_aligned(out, first, static_cast<std::size_t>(end - first), width);
    *out++ = '(';
    const char* percent = percent_text(count, total);
    out = right_aligned(out, percent, std::strlen(percent), 3);
    *out++ = ')';
    return out;
}

} // namespace

char* format_answer_line(char* out, const char* key, const AnswerTally& entry,
                         const ColumnSums& sums) {
    *out++ = '\n';
    out = right_aligned(out, key, std::strlen(key), 11);
    std::memcpy(out, "   ", 3);
    out += 3;
    std::size_t shown = strnlen(entry.text, 14);
    // Text and filler share 14 columns: "yes" is followed by a space and ten dots, and a longer
    // answer is cut at 14.
    std::memcpy(out, entry.text, shown);
    std::memcpy(out + shown, " .............", 14 - shown);
    out += 14;
    out = count_field(out, entry.male, sums.male, 4);
    out = count_field(out, entry.total - entry.male, sums.female, 4);
    out = count_field(out, entry.paid, sums.paid, 4);
    out = count_field(out, entry.total - entry.paid, sums.free, 4);
    out = count_field(out, entry.total, sums.overall, 5);
    *out = 0;
    return out;
}

const char* percent_text(std::int64_t count, std::int64_t total) {
    // The next call overwrites the result; count_field copies it out at once.
    static char text[8];
    // Half the total is added to round to the nearest: 2 of 3 gives 201 / 3 = 67. A total of 0 is
    // divided by 1 instead, so 0 of 0 gives 0.
    std::int64_t v = (count * 100 + total / 2) / (total == 0 ? 1 : total);
    if (v >= 0 && v <= 99) {
        text[0] = v < 10 ? ' ' : static_cast<char>('0' + v / 10);
        text[1] = static_cast<char>('0' + v % 10);
        text[2] = '%';
        text[3] = 0;
    } else {
        // The field has three characters, so 100 goes without its percent sign; values above it or
        // below 0 become "***".
        std::memcpy(text, v == 100 ? "100" : "***", 4);
    }
    return text;
}

void write_report() {
    if (!platform::begin_replacement("QORPLRPT.TXT", report_file))
        show_error_and_exit("  Can't open QORPLRPT.TXT!");
    page_number = 0;
    // The spare room holds one longest text made entirely of line feeds, each of which put
    // doubles.
    pending = static_cast<char*>(allocate_or_error(flush_size + 2 * longest_put));
    pending_size = 0;
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next) {
        page_heading(0);
        for (int question = 0; question < tally_questions; ++question)
            question_block(*tally, question);
    }
    // The last part is usually below flush_size and must reach the file before the commit.
    flush_pending();
    std::free(pending);
    if (!platform::commit_replacement(report_file))
        show_error_and_exit("  Can't write QORPLRPT.TXT!");
}
