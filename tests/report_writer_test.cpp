/*
 * Checks the written report from single fields up to whole files. The answer-line and heading
 * formatters are compared with snprintf versions, over random values, values at the edges of field
 * widths and texts of many bytes and lengths. StoredEntry supplies an entry with its text behind
 * it, without the tally. The tests on the fixture fill the tally with add_entry, call write_report
 * under a fixed clock and look at QORPLRPT.TXT, to check layout, page breaks and failures. A
 * failing report ends through the error window, whose row is caught at the key read.
 */
#include "outputs/report_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/tally.h"
#include "platform/clock.h"
#include "platform/exit_status.h"
#include "platform/files.h"
#include "program/program.h"
#include "support/exit_capture.h"
#include "support/scratch_directory.h"
#include "support/screen_text.h"
#include "support/tally_text.h"
#include "widgets/keyboard.h"

namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// The expected values follow from adding half the total and dividing toward zero: 1 of 8 is (100 +
// 4) / 8 = 13. So -1 of 100 gives (-100 + 50) / 100 = 0 and passes as 0%, while -1 of 2 gives -49
// and prints asterisks.
TEST(PercentText, RoundsWithinTheColumnTotalWithoutWrapping) {
    struct Case {
        std::int64_t count, total;
        const char* text;
    } cases[] = {
        {0, 0, " 0%"},     {3, 3, "100"},         {1, 3, "33%"},       {2, 3, "67%"},
        {1, 8, "13%"},     {5, 100, " 5%"},       {994, 1000, "99%"},  {995, 1000, "100"},
        {400, 800, "50%"}, {70000, 70000, "100"}, {1, 1000000, " 0%"}, {3, 2, "***"},
        {-1, 2, "***"},    {-1, 100, " 0%"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(percent_text(c.count, c.total), c.text) << c.count << " of " << c.total;
}

// The same rule as a number, with -1 where the text is three asterisks. A negative total is
// accepted when the quotient lies in range: int64_min of itself is 100.
TEST(RoundedPercent, RoundsWithinTheColumnTotalWithoutWrapping) {
    struct Case {
        std::int64_t count, total;
        int percent;
    } cases[] = {
        {0, 0, 0},
        {3, 3, 100},
        {1, 3, 33},
        {2, 3, 67},
        {1, 8, 13},
        {5, 100, 5},
        {994, 1000, 99},
        {995, 1000, 100},
        {400, 800, 50},
        {70000, 70000, 100},
        {1, 1000000, 0},
        {3, 2, -1},
        {-1, 2, -1},
        {-1, 100, 0},
        // Counts where count * 100 no longer fits in 64 bits.
        {int64_max, int64_max, 100},
        {int64_max / 2, int64_max, 50},
        {int64_max / 100 + 1, int64_max, 1},
        {1, int64_max, 0},
        {int64_max, 1, -1},
        {int64_max, 0, -1},
        {int64_min, int64_max, -1},
        {int64_min, int64_min, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rounded_percent(c.count, c.total), c.percent) << c.count << " of " << c.total;
}

// The report's text of a percentage, from a computation in 128 bits.
std::string percent_reference(std::int64_t count, std::int64_t total) {
    // A total of 0 divides by 1 instead: 0 of 0 is 0%, 1 of 0 reads as 100 and 2 of 0 is out of
    // range.
    const __int128 divisor = total == 0 ? 1 : total;
    // Half the divisor added first rounds to the nearest: 2 of 3 is (200 + 1) / 3 = 67. The
    // widening must come before the multiplication, as int64_max * 100 overflows 64 bits.
    const __int128 v = (static_cast<__int128>(count) * 100 + divisor / 2) / divisor;
    if (v < 0 || v > 100) return "***";
    char text[8];
    std::snprintf(text, sizeof text, v == 100 ? "100" : "%2d%%", static_cast<int>(v));
    return text;
}

// The answer line as printf makes it, the reference for the hand-made formatter.
std::string printf_answer_line(const char* key, const AnswerTally& e, const ColumnSums& sums) {
    char label[32], line[512];
    // Text, a blank and 13 dots make up to 28 characters, of which the line takes 14: pizza* is
    // followed by a blank and 7 dots, a text of 13 keeps only the blank, and one of 14 or more
    // leaves no filler.
    std::snprintf(label, sizeof label, "%.14s .............", e.text);
    std::string text;
    std::snprintf(line, sizeof line, "%11s   %.14s", key, label);
    text += line;
    // The female and free counts are derived: they are what male and paid leave of the total.
    const std::int64_t counts[] = {e.male, e.total - e.male, e.paid, e.total - e.paid, e.total};
    const std::int64_t totals[] = {sums.male, sums.female, sums.paid, sums.free, sums.overall};
    for (int i = 0; i < 5; ++i) {
        std::string percent = percent_reference(counts[i], totals[i]);
        std::snprintf(line, sizeof line, i == 4 ? " %5lld(%3s)" : " %4lld(%3s)",
                      static_cast<long long>(counts[i]), percent.c_str());
        text += line;
    }
    return text;
}

// An entry with its text after it, as the tally keeps them.
struct StoredEntry {
    // Past the structure there are text.size() / 8 + 1 words of 8 bytes, at least one byte more
    // than the text: 8 characters get 16 bytes. The vector starts zeroed, so the counts are 0 and
    // the text ends in a NUL that memcpy does not copy.
    explicit StoredEntry(const std::string& text)
        : words(sizeof(AnswerTally) / 8 + text.size() / 8 + 1) {
        std::memcpy(entry().text, text.data(), text.size());
    }
    AnswerTally& entry() { return *reinterpret_cast<AnswerTally*>(words.data()); }
    std::vector<std::uint64_t> words;
};

TEST(FormatAnswerLine, AgreesWithPrintfOnRandomEntries) {
    std::mt19937_64 random(5);
    const char* const keys[] = {"FOOD     01", "", "Q        20", "LONGERNAMEKEY 07"};
    const char* const texts[] = {"",     "y*", "thirteen char", "fourteen chars", "fifteen chars!!",
                                 "a\tb", "x"};
    // Counts of up to 15 digits, now and then one at the edge of a field's width.
    const std::int64_t width_edges[] = {9999, 10000, 99999, 100000};
    auto count = [&] {
        if (random() % 8 == 0) return width_edges[random() % 4];
        int digits = static_cast<int>(random() % 16);
        // value becomes a power of ten from 1 to 10^15, so the remainder has at most as many
        // digits as were drawn; 0 digits always give 0.
        std::int64_t value = 1;
        for (int i = 0; i < digits; ++i) value *= 10;
        return static_cast<std::int64_t>(random() % value);
    };
    for (int i = 0; i < 20000; ++i) {
        StoredEntry stored(texts[random() % 7]);
        AnswerTally& entry = stored.entry();
        entry.total = count();
        // Taking the remainder by total + 1 keeps male within 0 to total, both ends included, so
        // the female count is not negative.
        entry.male = entry.total == 0 ? 0 : count() % (entry.total + 1);
        entry.paid = entry.total == 0 ? 0 : count() % (entry.total + 1);
        if (random() % 8 == 0) entry.paid = -entry.paid; // printf's layout of a negative count
        ColumnSums sums{count(), count(), count(), count(), count()};
        if (random() % 8 == 0) sums.female = -sums.female;
        // Independent sums mostly give 0% or asterisks. With the entry as its own column total,
        // each count reads 100%, or 0% for 0 of 0.
        if (random() % 4 == 0)
            sums = {entry.male, entry.total - entry.male, entry.paid, entry.total - entry.paid,
                    entry.total};
        const char* key = keys[random() % 4];
        char line[answer_line_size];
        char* end = format_answer_line(line, key, entry, sums);
        ASSERT_EQ(std::string(line, end), printf_answer_line(key, entry, sums));
    }
}

// A count at each edge of a field's width, in each of the five columns, against
// column totals that give every percentage from 0 to 100 and "***"; with keys
// and texts of every length the report can meet.
TEST(FormatAnswerLine, AgreesWithPrintfOnEveryWidth) {
    const std::int64_t counts[] = {0,         9,      10,         99,         100,
                                   999,       1000,   9999,       10000,      99999,
                                   100000,    999999, 4294967295, 4294967296, 999999999999999999,
                                   int64_max, -1,     -10000,     int64_min};
    const char* const keys[] = {"", "A        01", "LONGNAME 20", "NAMEOF8C 07 and more"};
    const std::string texts[] = {"",
                                 "y",
                                 std::string(13, 't'),
                                 std::string(14, 'u'),
                                 std::string(15, 'v'),
                                 std::string(80, 'w')};
    std::vector<std::int64_t> totals = {0, 1, 3, int64_max, -1};
    // Each count also serves as a total, so it meets itself and reads 100%, but for 0 of 0. In
    // all, 19 counts, 24 totals and 2 layouts make 912 lines.
    for (std::int64_t count : counts) totals.push_back(count);
    int lines = 0;
    for (std::int64_t count : counts) {
        // count in the male, free and overall columns, then in female, paid and overall
        const std::int64_t male_or_paid[2][2] = {{count, 0}, {0, count}};
        for (std::int64_t total : totals) {
            for (const auto& columns : male_or_paid) {
                StoredEntry stored(texts[lines % 6]);
                AnswerTally& entry = stored.entry();
                // male and paid are each either 0 or the total, so total - male cannot overflow
                // even for int64_min.
                entry.total = count;
                entry.male = columns[0];
                entry.paid = columns[1];
                const char* key = keys[lines % 4];
                ColumnSums sums{total, total, total, total, total};
                char line[answer_line_size];
                char* end = format_answer_line(line, key, entry, sums);
                ASSERT_EQ(std::string(line, end), printf_answer_line(key, entry, sums))
                    << count << " of " << total;
                ++lines;
            }
        }
    }
    // Every percentage: count p of a total of 100, and p of 1000 for the rounding.
    for (std::int64_t p = 0; p <= 100; ++p) {
        for (std::int64_t total : {std::int64_t{100}, std::int64_t{1000}}) {
            StoredEntry stored("x");
            AnswerTally& entry = stored.entry();
            // Of 1000, the extra 5 lands on the half: p = 50 gives 505, 50.5%, which rounds to 51.
            // p = 99 reaches 100, and p = 100 gives 1005, out of range and so asterisks.
            entry.total = entry.male = entry.paid = p * total / 100 + (total == 1000 ? 5 : 0);
            ColumnSums sums{total, total, total, total, total};
            char line[answer_line_size];
            char* end = format_answer_line(line, "", entry, sums);
            ASSERT_EQ(std::string(line, end), printf_answer_line("", entry, sums)) << p;
        }
    }
}

// Texts and names of every byte value but NUL (which ends them) and of every
// length the fields cut or fill.
TEST(FormatAnswerLine, AgreesWithPrintfOnTextsAndKeysOfEveryByte) {
    ColumnSums sums{1, 1, 1, 1, 1};
    for (int byte = 1; byte < 256; ++byte) {
        // Up to 16 characters, to pass the cut at 14 in the answer column; the name takes at most
        // the first 8.
        for (std::size_t length = 0; length <= 16; ++length) {
            std::string text(length, static_cast<char>(byte));
            StoredEntry stored(text);
            AnswerTally& entry = stored.entry();
            entry.total = entry.male = 1;
            std::string name = text.substr(0, 8);
            // The question counts from 0 and prints from 1: length 16 gives question 16, shown as
            // 17.
            int question = static_cast<int>(length) % 20;
            char key[block_key_size];
            format_block_key(key, name.c_str(), question);
            char expected_key[32];
            std::snprintf(expected_key, sizeof expected_key, "%-8s %02d", name.c_str(),
                          question + 1);
            ASSERT_STREQ(key, expected_key) << byte << " x " << length;
            char line[answer_line_size];
            char* end = format_answer_line(line, key, entry, sums);
            ASSERT_EQ(std::string(line, end), printf_answer_line(key, entry, sums))
                << byte << " x " << length;
        }
    }
}

// "Page n" fills its 10 characters up to n of 5 digits and pushes nothing
// after it (it ends the line) when wider.
TEST(FormatHeadingLine, AgreesWithPrintfOnEveryPageWidth) {
    const std::int64_t pages[] = {1,     9,      10,     99,      100,        9999,     10000,
                                  99999, 100000, 999999, 1000000, 4294967296, int64_max};
    const char* const dates[] = {"15-DEC-26", "", "1-JAN-80"};
    const char* const times[] = {"14:07", "", "9:5"};
    for (std::int64_t page : pages) {
        for (const char* date : dates) {
            for (const char* time : times) {
                char line[256];
                char* end = format_heading_line(line, date, time, page);
                char expected[256];
                std::snprintf(expected, sizeof expected,
                              "\r\nTALLYMORE'S BAZAARS REPORT      %28s   %s %10s", date, time,
                              ("Page " + std::to_string(page)).c_str());
                ASSERT_EQ(std::string(line, end), expected) << page << date << time;
            }
        }
    }
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

struct ReportWriterTest : ::testing::Test {
    ScratchDirectory scratch;
    ReportWriterTest() {
        platform::LocalTime time{2026, 12, 15, 14, 7, 59};
        platform::set_fixed_time(&time);
        install_program_hooks(); // failures end in the program's error window
    }
    // Both settings outlive a test, so they are undone here even when an assertion ends the test
    // early.
    ~ReportWriterTest() override {
        platform::set_fixed_time(nullptr);
        platform::fail_file_writes_after(-1);
    }
};

TEST_F(ReportWriterTest, WritesPagesBlocksAndPercentagesByteForByte) {
    // The counts are total, male and paid. Of 3 answers 1 is male and 2 are paid; with the next
    // entry the column sums are 2, 2, 2, 2 and 4, so 3 of 4 overall is 75%.
    add_entry("FAVFOOD ", 3, "pizza*", 3, 1, 2);
    add_entry("FAVFOOD ", 3, "Burger with extra cheese", 1, 1, 0);
    // Another questionnaire begins on a new page, although the first page has room. Its zero sums
    // print as 0%.
    add_entry("PETS", 2, "dog", 0, 0, 0);
    write_report();
    const std::string heading_end[] = {
        "",
        "",
        "",
        "                                 Male     Female     Paid      Free     Overall",
        "                               -------   -------   -------   -------    -------",
        "",
    };
    std::vector<std::string> page1 = {
        "", "TALLYMORE'S BAZAARS REPORT                         15-DEC-26   14:07     Page 1"};
    page1.insert(page1.end(), std::begin(heading_end), std::end(heading_end));
    page1.insert(
        page1.end(),
        {
            "FAVFOOD  03   pizza* .......    1(50%)    2(100)    2(100)    1(50%)     3(75%)",
            "              Burger with ex    1(50%)    0( 0%)    0( 0%)    1(50%)     1(25%)",
            "                              ----      ----      ----      ----      -----",
            "                                2         2         2         2          4",
        });
    std::vector<std::string> page2 = {
        "", "TALLYMORE'S BAZAARS REPORT                         15-DEC-26   14:07     Page 2"};
    page2.insert(page2.end(), std::begin(heading_end), std::end(heading_end));
    page2.insert(
        page2.end(),
        {
            "PETS     02   dog ..........    0( 0%)    0( 0%)    0( 0%)    0( 0%)     0( 0%)",
            "                              ----      ----      ----      ----      -----",
            "                                0         0         0         0          0",
        });
    EXPECT_EQ(read_file("QORPLRPT.TXT"), crlf_lines(page1) + "\f" + crlf_lines(page2));
}

// The key of the question block that each page begins with, page by page.
std::vector<std::string> first_keys_of_pages() {
    std::vector<std::string> keys;
    std::string report = read_file("QORPLRPT.TXT");
    for (std::size_t page = 0; page != std::string::npos; page = report.find('\f', page + 1)) {
        // The first dashes are the heading's rule; the double line end after them closes the rule
        // and the blank line, so 4 bytes on stands the block's key of 11 characters.
        std::size_t block = report.find("\r\n\r\n", report.find("-------", page)) + 4;
        keys.push_back(report.substr(block, 11));
    }
    return keys;
}

// The line counts of the page test need each call to add an entry of its own, though the texts are
// equal.
void add_block(int question, int entries) {
    for (int i = 0; i < entries; ++i) add_entry("PAGES", question, "x", 1, 1, 1);
}

// A block takes its entries plus 3 lines, and a page holds 52 lines of blocks: 20 + 20 leave 12,
// too few for 15, while 15 + 37 fill the next page. The block of 63 exceeds a page and still stays
// whole.
TEST_F(ReportWriterTest, BlocksAreNeverSplitAcrossPages) {
    add_block(1, 17); // 20 lines
    add_block(2, 17); // 20 lines: 12 left
    add_block(3, 12); // 15 lines: does not fit, begins page 2
    add_block(4, 34); // 37 lines: fills page 2 exactly
    add_block(5, 1);  // page 3
    add_block(6, 60); // 63 lines: alone on page 4
    add_block(7, 1);
    write_report();
    EXPECT_EQ(first_keys_of_pages(),
              (std::vector<std::string>{"PAGES    01", "PAGES    03", "PAGES    05", "PAGES    06",
                                        "PAGES    07"}));
}

// The column totals under a block as printf lays them out, a total wider than
// its column pushing the rest right.
TEST_F(ReportWriterTest, ColumnTotalsOfEveryWidthAgreeWithPrintf) {
    const std::int64_t totals[] = {0,         9,          99999,     100000, 1000000000,
                                   999999999, 4294967296, int64_max, -1,     int64_min};
    int n = 0;
    // A questionnaire for each total keeps it alone in its block, so the sums equal the entry's
    // counts. paid is 0, which puts the total in the free column too.
    for (std::int64_t total : totals)
        add_entry(("W" + std::to_string(n++)).c_str(), 1, "x", total, total, 0);
    write_report();
    const std::string report = read_file("QORPLRPT.TXT");
    for (std::int64_t total : totals) {
        char line[256];
        std::snprintf(line, sizeof line, "\r\n%33lld %9lld %9lld %9lld %10lld\r\n",
                      static_cast<long long>(total), 0LL, 0LL, static_cast<long long>(total),
                      static_cast<long long>(total));
        EXPECT_NE(report.find(std::string("-----") + line), std::string::npos) << total;
    }
}

TEST_F(ReportWriterTest, AnEmptyTallyGivesAnEmptyReport) {
    // Old content, so that an empty file proves the report was replaced.
    write_file("QORPLRPT.TXT", "old report");
    write_report();
    EXPECT_EQ(read_file("QORPLRPT.TXT"), "");
}

std::string error_row;
void keep_error_row() {
    error_row = screen_text_row(10);
}

TEST_F(ReportWriterTest, AFailedWriteKeepsThePreviousReport) {
    add_entry("FAVFOOD ", 1, "pizza", 1, 1, 1);
    write_file("QORPLRPT.TXT", "previous report");
    observe_key_reads(keep_error_row);
    platform::fail_file_writes_after(0);
    EXPECT_EQ(exit_status_of(write_report), exit_error);
    EXPECT_NE(error_row.find("  Can't write QORPLRPT.TXT!  "), std::string::npos) << error_row;
    EXPECT_EQ(read_file("QORPLRPT.TXT"), "previous report");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        left.push_back(entry.path().filename().string());
    // Only the old report may remain; a leftover file of the failed attempt would show here.
    EXPECT_EQ(left, std::vector<std::string>{"QORPLRPT.TXT"});
}

TEST_F(ReportWriterTest, AReportThatCannotBeCreatedEndsInTheErrorWindow) {
    // The directory must still be empty for this, so nothing is written before it.
    std::filesystem::remove(scratch.path); // the current directory is gone
    observe_key_reads(keep_error_row);
    EXPECT_EQ(exit_status_of(write_report), exit_error);
    EXPECT_NE(error_row.find("  Can't open QORPLRPT.TXT!  "), std::string::npos) << error_row;
}

} // namespace
