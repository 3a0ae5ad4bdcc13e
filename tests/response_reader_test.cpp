/*
 * Checks the reading of a response file from its end: tab expansion, the backward line reader, the
 * scanner that splits a line into fields, and the tallies that read_responses builds. The line
 * reader and the scanner are compared with reference versions on random input from fixed seeds.
 * The tallies are checked on small files built with response() and read back through entries_of().
 * File names are relative, so a ScratchDirectory comes first in each test that uses files. The
 * results lie in globals such as tally_list, so a file must be written before read_responses runs
 * and the entries fetched after it.
 */
#include "engine/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/backward_file.h"
#include "engine/line_buffer.h"
#include "engine/response_line_scanner.h"
#include "engine/response_rules.h"
#include "engine/tally.h"
#include "platform/exit_status.h"
#include "platform/screen.h"
#include "screens/status_windows.h"
#include "support/batch_block_size.h"
#include "support/exit_capture.h"
#include "support/reference_tally.h"
#include "support/scratch_directory.h"

namespace {

// A tab that does not fit stays in the text and counts as one column for what follows. In
// "ab\tc\td" with size 11 the first tab would make 11 characters and a NUL, 12 bytes, so it stays;
// the second then stands at column 4 and takes four blanks to reach column 8.
TEST(ExpandTabs, PadsToEightColumnStopsWhileTheTextFits) {
    struct Case {
        const char* text;
        int size;
        const char* expanded;
    } cases[] = {
        {"a\tb", 255, "a       b"},
        {"\tx", 255, "        x"},
        {"1234567\tx", 255, "1234567 x"},
        {"12345678\tx", 255, "12345678        x"},
        {"a\t\tb", 255, "a               b"},
        {"ab\tc", 4, "ab\tc"},          // 2 more blanks would not fit in 4 bytes
        {"ab\tc", 11, "ab      c"},     // 9 characters and the NUL fit exactly
        {"ab\tc\td", 11, "ab\tc    d"}, // the first tab does not fit, the second does
        {"", 255, ""},
    };
    for (const Case& c : cases) {
        // As large as the largest size in the table; the smaller sizes are only limits passed to
        // expand_tabs.
        char text[255];
        std::strcpy(text, c.text);
        expand_tabs(text, c.size);
        EXPECT_STREQ(text, c.expanded) << "size " << c.size;
    }
}

// Returns the lines in the order read, the last one first. Each is copied into a string before the
// next read reuses the buffer.
std::vector<std::string> lines_read_backwards(const std::string& bytes) {
    write_file("lines.txt", bytes);
    std::vector<std::string> lines;
    BackwardFile file = open_backwards("lines.txt");
    char buffer[255];
    while (read_line_backwards(buffer, sizeof buffer, file)) lines.push_back(buffer);
    close_backwards(file);
    return lines;
}

// CR bytes are dropped wherever they stand, so "a\r\rb" reads as "ab", and a NUL becomes a blank.
// An empty line counts between others but not at the very start of the file: "\nx\n" gives only
// "x".
TEST(ReadLineBackwards, SmallFilesReadFromTheirEnd) {
    ScratchDirectory scratch;
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {}},
        {"x", {"x"}},
        {"one\ntwo\n", {"two", "one"}},
        {"one\r\ntwo\r\n", {"two", "one"}},
        {"one\ntwo", {"two", "one"}}, // the last byte belongs to the last line
        {"a\r\rb\n\nc\r", {"c", "", "ab"}},
        {std::string("n\0l\n", 4), {"n l"}},
        {"\r\r\nx\n", {"x"}}, // only CR bytes before the first LF
        {"\nx\n", {"x"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_read_backwards(c.bytes), c.lines);
}

// Random lines, some longer than the line buffer, one longer than a whole block,
// read in blocks of the production size and in tiny ones.
TEST(ReadLineBackwards, LongLinesAndBlockEdgesReadAsTheReference) {
    ScratchDirectory scratch;
    std::mt19937 random(7);
    const char alphabet[] = "abc \r\n\t";
    for (std::int64_t block_size : {backward_block_size, std::int64_t{64}, std::int64_t{4096}}) {
        BatchBlockSize size(block_size);
        std::string bytes;
        while (static_cast<std::int64_t>(bytes.size()) < 3 * block_size) {
            std::size_t length = random() % 100 == 0 ? random() % 2000 : random() % 80;
            // The index stays below 5, so only letters, blanks and CR are drawn. Line feeds come
            // solely from the line ends added below, which keeps each pass to one line.
            for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % 5];
            if (random() % 50 == 0) bytes += '\0';
            bytes += random() % 3 == 0 ? "\r\n" : "\n";
        }
        // The run starts in the first block and is 300 bytes longer than a block, so no single
        // block can hold it. With blocks of 64 it starts at byte 32 and is 364 bytes long.
        bytes.insert(block_size - std::min<std::int64_t>(100, block_size / 2),
                     std::string(block_size + 300, 'L'));
        bytes += "no line feed at the end";
        EXPECT_EQ(lines_read_backwards(bytes), reference_lines_backwards(bytes))
            << "block size " << block_size;
    }
}

TEST(ReadLineBackwards, MissingFileEndsInTheErrorWindow) {
    ScratchDirectory scratch;
    EXPECT_EQ(exit_status_of([] { open_backwards("qorprsps.txt"); }), exit_error);
}

// The count and the fields that it says were converted.
template <typename Fields> std::string converted(int count, const Fields& f) {
    // Fields past the count are left out, as their contents mean nothing. A count of 2 with FOOD
    // and 3 gives "2|FOOD|3"; 0 or a negative count gives the number alone.
    std::string text = std::to_string(count);
    if (count >= 1) text += "|" + std::string(f.name);
    if (count >= 2) text += "|" + std::to_string(f.number);
    if (count >= 3) text += "|" + std::string(f.user_id);
    if (count >= 4) text += "|" + std::string(f.sex);
    if (count >= 5) text += "|" + std::string(f.payment);
    return text;
}

std::string random_response_line(std::mt19937& random) {
    static const char* const spaces[] = {" ", "  ", "\t", "\v", "\f", "\r", "\n", ""};
    // Several of these lie on either side of the 32-bit and 64-bit limits, where overflow handling
    // shows: 4294967297 is 1 when cut to 32 bits, and so is -4294967295.
    static const char* const numbers[] = {
        "3",
        "03",
        "-3",
        "+20",
        "0",
        "21",
        "+",
        "-",
        "x",
        "2147483648",
        "4294967297",
        "-4294967295",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999",
        "00000000000000000000017",
        "1a",
        "",
    };
    auto pick_space = [&] { return std::string(spaces[random() % 8]); };
    auto word = [&](int longest) {
        std::string w;
        int length = static_cast<int>(random() % (longest + 1));
        for (int i = 0; i < length; ++i) w += "aZ9_\x80\xff-+"[random() % 8];
        return w;
    };
    std::string line;
    for (int i = 0; i < 8; ++i) line += " ab\t\x01Z"[random() % 6];
    line += pick_space() + numbers[random() % (sizeof numbers / sizeof *numbers)];
    int words = static_cast<int>(random() % 6);
    // The first word may reach 35 characters, more than the user-ID field takes, so its tail
    // spills into the codes.
    for (int i = 0; i < words; ++i) line += pick_space() + word(i == 0 ? 35 : 3);
    if (random() % 2) line += pick_space();
    if (random() % 20 == 0) line.resize(random() % (line.size() + 1));
    return line;
}

// A line in the common columns (the scanner's word-wide path), with a few bytes
// around the fields changed and sometimes cut short; or, as the lines of one
// visit, the previous one with one byte changed.
std::string random_common_line(std::mt19937& random, const std::string& previous) {
    // A line this long always has bytes past the name, so size() - 8 below cannot wrap around.
    // Only bytes from column 8 on change, which leaves the name as in the previous line.
    if (previous.size() > 44 && random() % 2) {
        std::string line = previous;
        line[8 + random() % (line.size() - 8)] = " \vAz0\x80"[random() % 6];
        return line;
    }
    static const char* const codes[] = {"M P", "F F", "  P", "M  ", "   ", "MP ", "M P "};
    // Up to 31 characters, one more than the 30 columns of the format below, so that some IDs push
    // the codes one column to the right.
    std::string user(random() % 32, 'U');
    for (char& c : user) c = "Ab9_\x80\xff!"[random() % 7];
    char text[300];
    std::snprintf(text, sizeof text, "SYSOPPOL%02d %-30s%s %s", static_cast<int>(random() % 100),
                  user.c_str(), codes[random() % 7], random() % 2 ? "yes" : "");
    std::string line = text;
    int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
        line[8 + random() % (line.size() - 8)] = " \t\v\f\r\x01\x1f!0a\x80\xff"[random() % 12];
    // Ends the line at 38 to 47 characters, around the codes in columns 41 to 43. A line made
    // longer by this gets NULs, where c_str() readers stop.
    if (random() % 8 == 0) line.resize(38 + random() % 10);
    return line;
}

TEST(ScanResponseLine, AgreesWithSscanfOnRandomLines) {
    std::mt19937 random(42);
    std::string line;
    for (int i = 0; i < 400000; ++i) {
        line = i % 4 == 0 ? random_response_line(random) : random_common_line(random, line);
        ResponseFields got{};
        ReferenceFields want{};
        int count = scan_response_line(line.c_str(), got);
        // The second argument is passed by reference, so converted() sees what reference_scan has
        // stored in it. ASSERT stops at the first difference, before the next line is derived from
        // this one.
        ASSERT_EQ(converted(count, got), converted(reference_scan(line.c_str(), want), want))
            << '"' << line << '"';
    }
}

// One response line with the fields in their columns, the answer from column 45.
std::string response(const char* name, int question, const char* user, const char* codes,
                     const char* answer) {
    // Name in columns 0-7, question 8-9, user 11-40, codes 41-43. A longer name or user shifts
    // everything after it, and the codes must be three characters for the answer to start at 45.
    char line[300];
    std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\n", name, question, user, codes, answer);
    return line;
}

struct Counts {
    std::int64_t total, male, paid;
    bool operator==(const Counts&) const = default;
};

// The name needs its padding to eight characters, and question counts from 1 while
// question_entries counts from 0. An unknown questionnaire gives the same empty result as a
// question without answers.
std::vector<std::pair<std::string, Counts>> entries_of(const char* name, int question) {
    std::vector<std::pair<std::string, Counts>> entries;
    QuestionnaireTally* tally = find_questionnaire(name);
    if (tally == nullptr) return entries;
    for (AnswerTally* e : question_entries(*tally, question - 1))
        entries.push_back({e->text, {e->total, e->male, e->paid}});
    return entries;
}

using Entries = std::vector<std::pair<std::string, Counts>>;

// Reading from the end, ANN's question 1 line with "Sushi" closes her FOOD block, so her older
// "no" and "Pizza" are ignored. Her PETS line closes nothing in FOOD. Answers that differ only in
// case share an entry under the spelling met first: "YES", "Yes" and "yes" make 3 answers, two of
// them male and paid.
TEST(ReadResponses, OnlyTheLatestBlockOfEachUserCounts) {
    ScratchDirectory scratch;
    write_file(
        "QORPRSPS.TXT", // another letter case reaches the same file
        response("FOOD", 1, "ANN", "F P", "Pizza") + response("FOOD", 2, "ANN", "F P", "no") +
            response("FOOD", 1, "BOB", "M F", "pizza") +
            response("FOOD", 1, "ANN", "F F", "Sushi") + response("FOOD", 2, "ANN", "F F", "yes") +
            response("PETS", 1, "ANN", "f p", "dog") + // 'f' male, 'p' free
            response("FOOD", 2, "CAT", "? P", "Yes") + // no question 1: unmarked
            response("FOOD", 2, "CAT", "M P", "YES"));
    read_responses();
    EXPECT_EQ(entries_of("FOOD    ", 1), (Entries{{"Sushi", {1, 0, 0}}, {"pizza", {1, 1, 0}}}));
    EXPECT_EQ(entries_of("FOOD    ", 2), (Entries{{"YES", {3, 2, 2}}}));
    EXPECT_EQ(entries_of("PETS    ", 1), (Entries{{"dog", {1, 1, 0}}}));
    EXPECT_STREQ(tally_list.head->name, "FOOD    ");
    EXPECT_STREQ(tally_list.head->next->name, "PETS    ");
    EXPECT_FALSE(force_new_answers);
}

TEST(ReadResponses, LineShapesThatStillCount) {
    ScratchDirectory scratch;
    // The tab stands at column 1 and expands to column 8, which puts the rest back in its columns.
    std::string tabbed = "Q\t" + response("Q", 1, "U1", "M P", "tab before the answer").substr(8);
    tabbed.insert(tabbed.size() - 1, "\r");
    // The ID is one character too long, so the answer moves to column 46 and the entry's text,
    // taken from column 45, is " answer" with a leading blank.
    std::string long_id = response("Q", 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123FP", "M M", "answer");
    std::string last = response("Q", 5, "U5", "M P", "no line feed");
    write_file("qorprsps.txt", tabbed + response("Q", 2, "U2", "  P", "") + long_id +
                                   response("Q", 4, "U4", "F P", "") + "short\n\n" +
                                   last.substr(0, last.size() - 1));
    read_responses();
    EXPECT_EQ(entries_of("Q       ", 1), (Entries{{"tab before the answer", {1, 1, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 2), (Entries{{"", {1, 1, 1}}})); // one code: payment
    // The 31-character word gives the user-ID and both codes: female and paid.
    EXPECT_EQ(entries_of("Q       ", 3),
              (Entries{{long_id.substr(45, long_id.size() - 46), {1, 0, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 4), (Entries{{"", {1, 0, 1}}}));
    EXPECT_EQ(entries_of("Q       ", 5), (Entries{{"no line feed", {1, 1, 1}}}));
}

// A control character in a line's first eleven characters is acted on when its
// progress is shown, also in a block whose other lines are all plain; without a
// terminal no progress is shown.
TEST(ReadResponses, ProgressActsOnControlCharacters) {
    ScratchDirectory scratch;
    std::string bytes = response("FIRST", 1, "U0", "M P", "yes");
    bytes += response("Q\aQ", 1, "U1", "M P", "yes");
    for (int i = 0; i < 500; ++i) bytes += response("PLAIN", 1, "U2", "M P", "yes");
    write_file("qorprsps.txt", bytes);
    // The bell count runs on across reads, so only differences from this start value are compared.
    int bells = platform::bells_rung();
    int shown = progress_visible() ? 1 : 0; // not without a terminal
    read_responses();
    EXPECT_EQ(platform::bells_rung(), bells + shown);
    progress_shown_anyway = true;
    read_responses();
    // The flag is global and would otherwise still force progress output in later tests.
    progress_shown_anyway = false;
    EXPECT_EQ(platform::bells_rung(), bells + shown + 1);
}

TEST(ReadResponses, BadLinesAndMissingFilesEndInTheErrorWindow) {
    ScratchDirectory scratch;
    // Question numbers must lie in 1 to 20, and a line needs at least four fields. In the last
    // case the bad line ends the file, so it is met before the good one.
    const std::string bad[] = {
        "just a comment\n",
        response("Q", 0, "U", "M P", "x"),
        response("Q", 21, "U", "M P", "x"),
        "QQQQQQQQ 01 USER\n", // three fields
        response("Q", 1, "U", "M P", "x") + "QQQQQQQQ -1 USER M P\n",
    };
    for (const std::string& bytes : bad) {
        write_file("qorprsps.txt", bytes);
        EXPECT_EQ(exit_status_of(read_responses), exit_error) << bytes;
    }
    std::remove("qorprsps.txt");
    EXPECT_EQ(exit_status_of(read_responses), exit_error);
}

} // namespace
