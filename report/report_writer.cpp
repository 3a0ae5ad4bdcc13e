#include "report/report_writer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "report/status_windows.h"
#include "report/tally.h"
#include "support/date_time.h"
#include "support/spr.h"

namespace {

constexpr std::int64_t lines_per_page = 52;
constexpr std::size_t flush_size = 1 << 20;

platform::Replacement report_file;
std::string pending; // text not yet written, line ends already CR LF
std::int64_t page_number;
std::int64_t lines_left;
char report_date[10];
char report_time[6];

void flush_pending() {
    if (pending.empty()) return;
    if (!platform::write_replacement(report_file, pending.data(), pending.size())) {
        platform::abandon_replacement(report_file);
        show_error_and_exit("  Can't write QORPLRPT.TXT!");
    }
    pending.clear();
}

// Text-mode output: every line feed goes out as CR LF.
void put(const char* text) {
    for (const char* lf; (lf = std::strchr(text, '\n')) != nullptr; text = lf + 1) {
        pending.append(text, lf - text);
        pending.append("\r\n");
    }
    pending.append(text);
    if (pending.size() >= flush_size) flush_pending();
}

__attribute__((format(printf, 1, 2))) void put_format(const char* format, ...) {
    char text[512];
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

struct ColumnSums {
    std::int64_t male, female, paid, free, overall;
};

void answer_line(const char* key, const AnswerTally& entry, const ColumnSums& sums) {
    char label[32];
    std::snprintf(label, sizeof label, "%.14s .............", entry.text);
    auto count = [](std::int64_t n) { return static_cast<long long>(n); };
    put_format("\n%11s   %.14s", key, label);
    put_format(" %4lld(%3s)", count(entry.male), percent_text(entry.male, sums.male));
    std::int64_t female = entry.total - entry.male;
    put_format(" %4lld(%3s)", count(female), percent_text(female, sums.female));
    put_format(" %4lld(%3s)", count(entry.paid), percent_text(entry.paid, sums.paid));
    std::int64_t free = entry.total - entry.paid;
    put_format(" %4lld(%3s)", count(free), percent_text(free, sums.free));
    put_format(" %5lld(%3s)", count(entry.total), percent_text(entry.total, sums.overall));
}

void question_block(const QuestionnaireTally& tally, int question) {
    ColumnSums sums{};
    std::int64_t entries = 0;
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
    std::snprintf(key, sizeof key, "%-8s %02d", tally.name, question + 1);
    reserve_lines(entries + 3);
    for (const AnswerTally* entry = tally.answer_head[question]; entry; entry = entry->next) {
        answer_line(key, *entry, sums);
        key[0] = 0;
    }
    put_format("\n%34s %9s %9s %9s %10s", "----", "----", "----", "----", "-----");
    put_format("\n%33lld %9lld %9lld %9lld %10lld\n", static_cast<long long>(sums.male),
               static_cast<long long>(sums.female), static_cast<long long>(sums.paid),
               static_cast<long long>(sums.free), static_cast<long long>(sums.overall));
}

} // namespace

const char* percent_text(std::int64_t count, std::int64_t total) {
    static char text[8];
    std::int64_t v = (count * 100 + total / 2) / (total == 0 ? 1 : total);
    if (v >= 0 && v <= 99)
        std::snprintf(text, sizeof text, "%2d%%", static_cast<int>(v));
    else
        std::snprintf(text, sizeof text, "%s", v == 100 ? "100" : "***");
    return text;
}

void write_report() {
    if (!platform::begin_replacement("QORPLRPT.TXT", report_file))
        show_error_and_exit("  Can't open QORPLRPT.TXT!");
    page_number = 0;
    pending.clear();
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next) {
        page_heading(0);
        for (int question = 0; question < tally_questions; ++question)
            question_block(*tally, question);
    }
    flush_pending();
    if (!platform::commit_replacement(report_file))
        show_error_and_exit("  Can't write QORPLRPT.TXT!");
}
