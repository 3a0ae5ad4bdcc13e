#include "outputs/report_writer.h"
#include "engine/tally_storage.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine_reports.h"
#include "engine/tally.h"
#include "platform/files.h"
#include "support/date_time.h"
#include "support/spr.h"

namespace {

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

__attribute__((format(printf, 1, 2))) void put_format(const char* format, ...) {
    char text[longest_put];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    put(text);
}

void page_heading(std::int64_t reserve) {
    ++page_number;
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

void question_block(const QuestionnaireTally& tally, int question) {
    // The entries lie far apart in memory: they are fetched well ahead of use.
    constexpr std::uint32_t ahead = 16;
    const AnswerIndex& index = tally.answer_index[question];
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
    char key[32];
    std::snprintf(key, sizeof key, "%-8s %02d", tally.name, question + 1);
    reserve_lines(entries + 3);
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (i + ahead < entries) __builtin_prefetch(index.entries[i + ahead]->text);
        answer_line(key, *index.entries[i], sums);
        key[0] = 0;
    }
    put_format("\n%34s %9s %9s %9s %10s", "----", "----", "----", "----", "-----");
    put_format("\n%33lld %9lld %9lld %9lld %10lld\n", static_cast<long long>(sums.male),
               static_cast<long long>(sums.female), static_cast<long long>(sums.paid),
               static_cast<long long>(sums.free), static_cast<long long>(sums.overall));
}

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

const char* parenthesised_percent(std::int64_t count, std::int64_t total) {
    std::int64_t v = (count * 100 + total / 2) / (total == 0 ? 1 : total);
    return percent_texts.text[v >= 0 && v <= 100 ? v : PercentTexts::out_of_range];
}

// " %*lld" for a count wider than the field (printf then pushes the rest of the
// line right) or negative; rare, so kept out of the line of count_field.
[[gnu::noinline]] char* wide_count(char* out, std::int64_t count, std::size_t width) {
    char digits[24];
    char* end = digits + sizeof digits;
    auto magnitude = static_cast<std::uint64_t>(count);
    char* first = digits_before(end, count < 0 ? 0 - magnitude : magnitude);
    if (count < 0) *--first = '-';
    *out++ = ' ';
    return right_aligned(out, first, static_cast<std::size_t>(end - first), width);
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

} // namespace

char* format_answer_line(char* out, const char* key, const AnswerTally& entry,
                         const ColumnSums& sums) {
    out = right_aligned(out, key, std::strlen(key), 11);
    std::memcpy(out, "   ", 3);
    out += 3;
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

const char* percent_text(std::int64_t count, std::int64_t total) {
    return parenthesised_percent(count, total) + 1;
}

void write_report() {
    if (!platform::begin_replacement("QORPLRPT.TXT", report_file))
        report_failure("  Can't open QORPLRPT.TXT!", platform::file_error_text(errno));
    page_number = 0;
    pending = static_cast<char*>(allocate_or_error(flush_size + 2 * longest_put));
    pending_size = 0;
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next) {
        page_heading(0);
        for (int question = 0; question < tally_questions; ++question)
            question_block(*tally, question);
    }
    flush_pending();
    std::free(pending);
    if (!platform::commit_replacement(report_file))
        report_failure("  Can't write QORPLRPT.TXT!", platform::file_error_text(errno));
}
