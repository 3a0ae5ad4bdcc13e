// The report "QORPLRPT.TXT", written in one pass over the tally model: a page
// heading for every questionnaire and wherever a question block does not fit on
// the page, then each block's answer lines and its column totals.
//
// A large board gives a report of millions of lines, so the lines are not made
// with printf: each field is written by hand straight into one output buffer,
// with printf's layout (a count wider than its field pushes the rest of the line
// right, as "%4lld" does), and the buffer goes to the file a megabyte at a time.
// The tests hold the hand-made fields against printf on every width.
//
// The buffer's invariant: between two pieces, pending holds pending_size bytes
// of finished text, line ends already CR LF, and pending_size is below
// flush_size. It holds flush_size + 2 * longest_put bytes, so that one piece
// (a text of fewer than longest_put bytes, which CR LF can make twice as long, or
// an answer line with its line end) always fits without a check; a piece that
// takes pending_size to flush_size or over writes the buffer out.
#include "outputs/report_writer.h"
#include "engine/tally_storage.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine_reports.h"
#include "engine/tally.h"
#include "platform/files.h"
#include "support/date_time.h"
#include "support/spr.h"

namespace {

// The fields of a line, formatted by hand.

char* right_aligned(char* out, const char* text, std::size_t length, std::size_t width) {
    for (std::size_t i = length; i < width; ++i) *out++ = ' ';
    std::memcpy(out, text, length);
    return out + length;
}

// "00" to "99", for writing two digits at a time.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs digit_pairs;

// Writes the value's decimal digits to end just before end; returns the first.
char* digits_before(char* end, std::uint64_t value) {
    for (; value >= 100; value /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs.text + 2 * (value % 100), 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs.text + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// "%*lld": the count right-aligned in width characters, or wider when it needs
// more.
char* count_text(char* out, std::int64_t count, std::size_t width) {
    char digits[24];
    char* end = digits + sizeof digits;
    auto magnitude = static_cast<std::uint64_t>(count);
    char* first = digits_before(end, count < 0 ? 0 - magnitude : magnitude);
    if (count < 0) *--first = '-';
    return right_aligned(out, first, static_cast<std::size_t>(end - first), width);
}

// Each rounded percentage as "(" and its text: "( 0%" to "(99%", "(100", and "(***"
// for anything outside 0 to 100, each followed by a NUL.
struct PercentTexts {
    static constexpr int out_of_range = 101;
    char text[out_of_range + 1][5];
    constexpr PercentTexts() : text() {
        for (int v = 0; v <= out_of_range; ++v) {
            char* t = text[v];
            t[0] = '(';
            t[1] = v == 100 ? '1' : v < 10 ? ' ' : static_cast<char>('0' + v / 10);
            t[2] = v == 100 ? '0' : static_cast<char>('0' + v % 10);
            t[3] = v == 100 ? '0' : '%';
            if (v == out_of_range) t[1] = t[2] = t[3] = '*';
        }
    }
};
constexpr PercentTexts percent_texts;

// rounded_percent for a count or total so large that count * 100 overflows.
[[gnu::noinline]] int wide_percent(std::int64_t count, std::int64_t total) {
    __int128 v = (static_cast<__int128>(count) * 100 + total / 2) / total;
    return v >= 0 && v <= 100 ? static_cast<int>(v) : -1;
}

[[gnu::always_inline]] inline int percent_of(std::int64_t count, std::int64_t total) {
    if (total == 0) total = 1;
    std::int64_t scaled;
    if (__builtin_mul_overflow(count, 100, &scaled) ||
        __builtin_add_overflow(scaled, total / 2, &scaled)) [[unlikely]]
        return wide_percent(count, total);
    // Over a total of -1, scaled is a multiple of 100, never INT64_MIN: the
    // division cannot overflow.
    std::int64_t v = scaled / total;
    return static_cast<std::uint64_t>(v) <= 100 ? static_cast<int>(v) : -1;
}

const char* parenthesised_percent(std::int64_t count, std::int64_t total) {
    int percent = percent_of(count, total);
    return percent_texts.text[percent < 0 ? PercentTexts::out_of_range : percent];
}

// " %*lld" for a count wider than the field or negative; rare, so kept out of
// the line of count_field.
[[gnu::noinline]] char* wide_count(char* out, std::int64_t count, std::size_t width) {
    *out++ = ' ';
    return count_text(out, count, width);
}

// " %*lld(%3s)" with the count's percentage of the column total. Inlined: it is
// most of the work of a line.
template <int width>
[[gnu::always_inline]] inline char* count_field(char* out, std::int64_t count, std::int64_t total) {
    static_assert(width == 4 || width == 5);
    constexpr std::int64_t limit = width == 4 ? 10000 : 100000;
    if (count >= 0 && count < limit) {
        // Blanks over the whole field, then the digits back from its end.
        std::memcpy(out, "        ", 8);
        out += 1 + width;
        digits_before(out, static_cast<std::uint64_t>(count));
    } else {
        out = wide_count(out, count, width);
    }
    std::memcpy(out, parenthesised_percent(count, total), 4);
    out[4] = ')';
    return out + 5;
}

// The writer.

constexpr std::int64_t lines_per_page = 52;
constexpr std::size_t flush_size = 1 << 20;

platform::Replacement report_file;
constexpr std::size_t longest_put = 512;            // texts given to put are shorter
static_assert(answer_line_size + 2 <= longest_put); // answer lines go in directly too
char* pending;                                      // not yet written, line ends already CR LF
std::size_t pending_size;
std::int64_t page_number;
std::int64_t lines_left;
char report_date[10];
char report_time[6];

void flush_pending() {
    if (pending_size == 0) return;
    if (!platform::write_replacement(report_file, pending, pending_size)) {
        platform::abandon_replacement(report_file);
        std::free(pending);
        report_failure("  Can't write QORPLRPT.TXT!", platform::file_error_text(errno));
    }
    pending_size = 0;
}

// Text-mode output: every line feed goes out as CR LF.
void put(const char* text, std::size_t length) {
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
    if (pending_size >= flush_size) flush_pending();
}

void put(const char* text) {
    put(text, std::strlen(text));
}

// A page's heading: its title line (format_heading_line), three empty lines and
// the column headings.
void page_heading(std::int64_t reserve) {
    ++page_number;
    if (page_number == 1) {
        std::snprintf(report_date, sizeof report_date, "%s", date_text(packed_date_today()));
        std::snprintf(report_time, sizeof report_time, "%-5.5s", time_text(packed_time_now()));
    } else {
        put("\f");
    }
    char* out = pending + pending_size;
    out = format_heading_line(out, report_date, report_time, page_number);
    static constexpr char columns[] =
        "\r\n\r\n\r\n\r\n"
        "                                 Male     Female     Paid      Free     Overall\r\n"
        "                               -------   -------   -------   -------    -------\r\n";
    std::memcpy(out, columns, sizeof columns - 1);
    pending_size = static_cast<std::size_t>(out + sizeof columns - 1 - pending);
    if (pending_size >= flush_size) flush_pending();
    lines_left = lines_per_page - reserve;
}

// A block is never split: one that does not fit below the blocks already on the
// page begins a new page.
void reserve_lines(std::int64_t lines) {
    if (lines_left == lines_per_page) {
        lines_left = lines_per_page - lines;
        return;
    }
    lines_left -= lines;
    if (lines_left < 0) page_heading(lines);
}

// Formats the line straight into the pending output, its CR LF first.
void answer_line(const char* key, const AnswerTally& entry, const ColumnSums& sums) {
    char* out = pending + pending_size;
    std::memcpy(out, "\r\n", 2);
    pending_size =
        static_cast<std::size_t>(format_answer_line(out + 2, key, entry, sums) - pending);
    if (pending_size >= flush_size) flush_pending();
}

// The rule under the columns and the column totals below it, as printf's
// "\n%34s %9s %9s %9s %10s" of the dashes and "\n%33lld %9lld %9lld %9lld %10lld\n".
void column_totals(const ColumnSums& sums) {
    char line[longest_put];
    char* out = line;
    static constexpr char rule[] =
        "\r\n                              ----      ----      ----      ----      -----\r\n";
    std::memcpy(out, rule, sizeof rule - 1);
    out += sizeof rule - 1;
    out = count_text(out, sums.male, 33);
    const std::int64_t others[] = {sums.female, sums.paid, sums.free};
    for (std::int64_t sum : others) {
        *out++ = ' ';
        out = count_text(out, sum, 9);
    }
    *out++ = ' ';
    out = count_text(out, sums.overall, 10);
    std::memcpy(out, "\r\n", 2);
    std::memcpy(pending + pending_size, line, static_cast<std::size_t>(out + 2 - line));
    pending_size += static_cast<std::size_t>(out + 2 - line);
    if (pending_size >= flush_size) flush_pending();
}

void question_block(const char* name, int question, const AnswerIndex& index) {
    // The entries lie far apart in memory: they are fetched well ahead of use.
    constexpr std::uint32_t ahead = 16;
    std::uint32_t entries = index.entry_count;
    if (entries == 0) return;
    ColumnSums sums{};
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (i + ahead < entries) __builtin_prefetch(index.entries[i + ahead]);
        const AnswerTally& entry = *index.entries[i];
        sums.male += entry.male;
        sums.female += entry.total - entry.male;
        sums.paid += entry.paid;
        sums.free += entry.total - entry.paid;
        sums.overall += entry.total;
    }
    char key[block_key_size];
    format_block_key(key, name, question);
    reserve_lines(entries + 3);
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (i + ahead < entries) __builtin_prefetch(index.entries[i + ahead]->text);
        answer_line(key, *index.entries[i], sums);
        key[0] = 0;
    }
    column_totals(sums);
}

// A page for the questionnaire and a block for each question with entries, in
// question order; the questions never answered cost nothing.
void questionnaire_pages(const QuestionnaireTally& tally) {
    page_heading(0);
    const QuestionIndexes& indexes = tally.answer_index;
    for (std::uint32_t left = indexes.answered; left != 0; left &= left - 1) {
        int question = std::countr_zero(left);
        question_block(tally.name, question, *indexes.find(question));
    }
}

} // namespace

char* format_heading_line(char* out, const char* date, const char* time, std::int64_t page_number) {
    static constexpr char title[] = "\r\nTALLYMORE'S BAZAARS REPORT      ";
    std::memcpy(out, title, sizeof title - 1);
    out = right_aligned(out + sizeof title - 1, date, std::strlen(date), 28);
    std::memcpy(out, "   ", 3);
    std::size_t time_length = std::strlen(time);
    std::memcpy(out + 3, time, time_length);
    out += 3 + time_length;
    *out++ = ' ';
    // "Page n" right-aligned in 10 characters, wider when n has more than 5
    // digits.
    char page[32] = "Page ";
    char* end = page + sizeof page;
    char* first = digits_before(end, static_cast<std::uint64_t>(page_number));
    std::size_t digits = static_cast<std::size_t>(end - first);
    std::memmove(page + 5, first, digits);
    return right_aligned(out, page, 5 + digits, 10);
}

void format_block_key(char* out, const char* name, int question) {
    std::size_t length = strnlen(name, 8);
    std::memcpy(out, name, length);
    std::memset(out + length, ' ', 9 - length);
    std::memcpy(out + 9, digit_pairs.text + 2 * (question + 1), 2);
    out[11] = 0;
}

char* format_answer_line(char* out, const char* key, const AnswerTally& entry,
                         const ColumnSums& sums) {
    // Only a block's first line has a key: the others begin with blanks.
    if (key[0] == 0) {
        std::memcpy(out, "              ", 14);
        out += 14;
    } else {
        out = right_aligned(out, key, std::strlen(key), 11);
        std::memcpy(out, "   ", 3);
        out += 3;
    }
    // The dots first, from where the text ends (they may run past the 14
    // characters: the counts overwrite them), then the text.
    std::size_t shown = strnlen(entry.text, 14);
    std::memcpy(out + shown, " .............", 14);
    std::memcpy(out, entry.text, shown);
    out += 14;
    out = count_field<4>(out, entry.male, sums.male);
    out = count_field<4>(out, entry.total - entry.male, sums.female);
    out = count_field<4>(out, entry.paid, sums.paid);
    out = count_field<4>(out, entry.total - entry.paid, sums.free);
    return count_field<5>(out, entry.total, sums.overall);
}

int rounded_percent(std::int64_t count, std::int64_t total) {
    return percent_of(count, total);
}

const char* percent_text(std::int64_t count, std::int64_t total) {
    return parenthesised_percent(count, total) + 1;
}

void write_report() {
    if (!platform::begin_replacement("QORPLRPT.TXT", report_file))
        report_failure("  Can't open QORPLRPT.TXT!", platform::file_error_text(errno));
    page_number = 0;
    pending = static_cast<char*>(allocate_or_error(flush_size + 2 * longest_put));
    pending_size = 0;
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next)
        questionnaire_pages(*tally);
    flush_pending();
    std::free(pending);
    if (!platform::commit_replacement(report_file))
        report_failure("  Can't write QORPLRPT.TXT!", platform::file_error_text(errno));
}
