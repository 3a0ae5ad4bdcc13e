#include "report/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/screen.h"
#include "report/backward_file.h"
#include "report/line_buffer.h"
#include "report/response_line_scanner.h"
#include "report/response_rules.h"
#include "report/tally.h"
#include "support/exit_capture.h"
#include "support/program_lifetime.h"
#include "support/scratch_directory.h"
#include "support/tally_text.h"

namespace {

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
        char text[255];
        std::strcpy(text, c.text);
        expand_tabs(text, c.size);
        EXPECT_STREQ(text, c.expanded) << "size " << c.size;
    }
}

// What the reader must deliver for these bytes, newest line first: CR bytes gone,
// NUL bytes as blanks, 254 characters at most; at the beginning of the file a line
// of nothing but CR bytes is no line.
std::vector<std::string> expected_lines_backwards(std::string bytes) {
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        std::string line;
        for (std::size_t i = start; i < end; ++i)
            if (bytes[i] != '\r' && line.size() < 254) line += bytes[i] == 0 ? ' ' : bytes[i];
        if (!first || !line.empty()) lines.push_back(line);
        if (end == bytes.size()) break;
        start = end + 1;
    }
    std::reverse(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> lines_read_backwards(const std::string& bytes) {
    write_file("lines.txt", bytes);
    std::vector<std::string> lines;
    BackwardFile file = open_backwards("lines.txt");
    char buffer[255];
    while (read_line_backwards(buffer, sizeof buffer, file)) lines.push_back(buffer);
    close_backwards(file);
    return lines;
}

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

TEST(ReadLineBackwards, LongLinesAndBlockEdgesReadAsTheWholeFileWould) {
    ScratchDirectory scratch;
    std::mt19937 random(7);
    std::string bytes;
    const char alphabet[] = "abc \r\n\t";
    while (bytes.size() < 3 * backward_block_size) {
        std::size_t length = random() % 100 == 0 ? random() % 2000 : random() % 80;
        for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % 5];
        if (random() % 50 == 0) bytes += '\0';
        bytes += random() % 3 == 0 ? "\r\n" : "\n";
    }
    bytes.insert(backward_block_size - 100, std::string(backward_block_size + 300, 'L'));
    bytes += "no line feed at the end";
    EXPECT_EQ(lines_read_backwards(bytes), expected_lines_backwards(bytes));
}

TEST(ReadLineBackwards, MissingFileEndsInTheErrorWindow) {
    ScratchDirectory scratch;
    EXPECT_EQ(exit_status_of([] { open_backwards("qorprsps.txt"); }), exit_error);
}

// sscanf itself, the reference for the hand-made scanner.
int sscanf_fields(const char* line, ResponseFields& f) {
    return std::sscanf(line, "%8c%d%29s%1s%1s", f.name, &f.number, f.user_id, f.sex, f.payment);
}

// The count and the fields that it says were converted.
std::string converted(int count, const ResponseFields& f) {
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
    for (int i = 0; i < words; ++i) line += pick_space() + word(i == 0 ? 35 : 3);
    if (random() % 2) line += pick_space();
    if (random() % 20 == 0) line.resize(random() % (line.size() + 1));
    return line;
}

// A line in the common columns (the scanner's word-wide path), with a few bytes
// around the fields changed and sometimes cut short; or, as the lines of one
// visit, the previous one with one byte changed.
std::string random_common_line(std::mt19937& random, const std::string& previous) {
    if (previous.size() > 44 && random() % 2) {
        std::string line = previous;
        line[8 + random() % (line.size() - 8)] = " \vAz0\x80"[random() % 6];
        return line;
    }
    static const char* const codes[] = {"M P", "F F", "  P", "M  ", "   ", "MP ", "M P "};
    std::string user(random() % 32, 'U');
    for (char& c : user) c = "Ab9_\x80\xff!"[random() % 7];
    char text[300];
    std::snprintf(text, sizeof text, "SYSOPPOL%02d %-30s%s %s", static_cast<int>(random() % 100),
                  user.c_str(), codes[random() % 7], random() % 2 ? "yes" : "");
    std::string line = text;
    int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i)
        line[8 + random() % (line.size() - 8)] = " \t\v\f\r\x01\x1f!0a\x80\xff"[random() % 12];
    if (random() % 8 == 0) line.resize(38 + random() % 10);
    return line;
}

TEST(ScanResponseLine, AgreesWithSscanfOnRandomLines) {
    std::mt19937 random(42);
    std::string line;
    for (int i = 0; i < 400000; ++i) {
        line = i % 4 == 0 ? random_response_line(random) : random_common_line(random, line);
        ResponseFields got{}, want{};
        int count = scan_response_line(line.c_str(), got);
        ASSERT_EQ(converted(count, got), converted(sscanf_fields(line.c_str(), want), want))
            << '"' << line << '"';
    }
}

// One response line with the fields in their columns, the answer from column 45.
std::string response(const char* name, int question, const char* user, const char* codes,
                     const char* answer) {
    char line[300];
    std::snprintf(line, sizeof line, "%-8s%02d %-30s%s %s\n", name, question, user, codes, answer);
    return line;
}

struct Counts {
    std::int64_t total, male, paid;
    bool operator==(const Counts&) const = default;
};

std::vector<std::pair<std::string, Counts>> entries_of(const char* name, int question) {
    std::vector<std::pair<std::string, Counts>> entries;
    QuestionnaireTally* tally = find_questionnaire(name);
    if (tally == nullptr) return entries;
    for (AnswerTally* e = tally->answer_head[question - 1]; e; e = e->next)
        entries.push_back({e->text, {e->total, e->male, e->paid}});
    return entries;
}

using Entries = std::vector<std::pair<std::string, Counts>>;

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
    std::string tabbed = "Q\t" + response("Q", 1, "U1", "M P", "tab before the answer").substr(8);
    tabbed.insert(tabbed.size() - 1, "\r");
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

// The plain road: the lines of the bytes as a plain string split finds them
// (none of the reader's block machinery), newest first, tabs expanded, each
// scanned and looked up on its own.
void count_line_by_line(const std::string& bytes) {
    for (const std::string& line : expected_lines_backwards(bytes)) {
        std::strcpy(line_buffer, line.c_str());
        expand_tabs(line_buffer, line_buffer_size);
        std::size_t length = std::strlen(line_buffer);
        if (length <= 8) continue;
        ResponseFields f;
        int count = scan_response_line(line_buffer, f);
        ASSERT_TRUE((count == 4 || count == 5) && f.number >= 1 && f.number <= 20) << line_buffer;
        char sex = count == 5 ? f.sex[0] : ' ';
        char payment = count == 5 ? f.payment[0] : f.sex[0];
        QuestionnaireTally* tally = find_or_add_questionnaire(f.name);
        if (user_seen(tally, f.user_id)) continue;
        AnswerTally* entry =
            find_or_add_answer(tally, f.number - 1, length > 45 ? line_buffer + 45 : "");
        ++entry->total;
        entry->male += sex != 'F';
        entry->paid += payment == 'P';
        mark_user_if_question_1(tally, f.number, f.user_id, std::strlen(f.user_id));
    }
}

TEST(ReadResponses, CountsAsTheLineByLineRoadOnRandomFiles) {
    ScratchDirectory scratch;
    std::mt19937 random(11);
    const char* const answers[] = {"yes", "Y", "no", "n*", "pizza", "PIZZA", "a@", "", "x\ty"};
    const char* const ends[] = {"\n", "\r\n", "\r\r\n"};
    // Faulty bytes in every block, then only in the last line (blocks without
    // any are read straight from the block).
    for (bool everywhere : {true, false}) {
        std::string bytes;
        while (bytes.size() < 2 * backward_block_size + 5000) {
            std::string name = random() % 2 ? "FOOD" : "Pets";
            std::string user = "U";
            user += std::to_string(random() % 300);
            int questions = 1 + static_cast<int>(random() % 4);
            for (int q = 1; q <= questions; ++q) {
                std::string line = response(name.c_str(), q, user.c_str(),
                                            random() % 2 ? "M P" : "F F", answers[random() % 9]);
                line.pop_back();
                switch (everywhere ? random() % 40 : 9) {
                case 0:
                    line.insert(20, 1, '\t');
                    break; // tab in the padding
                case 1:
                    line.insert(45, 1, '\0');
                    break; // NUL in the answer
                case 2:
                    line.insert(30, "\r");
                    break; // CR inside
                case 3:
                    line += std::string(300, 'L');
                    break; // cut at 254
                case 4:
                    line = "short";
                    break; // passed over
                }
                bytes += line + ends[random() % (everywhere ? 3 : 2)];
            }
        }
        if (!everywhere) bytes += response("FOOD", 1, "U7", "M P", "x\ty\r");
        // A line longer than a whole block, from one block into the next but one.
        std::string giant(backward_block_size + 100, 'G');
        bytes.insert(bytes.find('\n', backward_block_size - 50) + 1,
                     response("Pets", 1, "U9", "M P", giant.c_str()));
        write_file("qorprsps.txt", bytes);
        ProgramLifetimeMemory kept; // two tally models in one process
        reset_tally_model();
        count_line_by_line(bytes);
        std::string want = model_text();
        reset_tally_model();
        read_responses();
        EXPECT_EQ(model_text(), want) << (everywhere ? "faults everywhere" : "faults at the end");
    }
}

// A CR inside a line is dropped wherever it stands against the 16-byte chunks in
// which blocks are scanned (a CR at a chunk's end is decided by the next chunk).
TEST(ReadResponses, ACrInsideALineIsDroppedWhereverItStands) {
    ScratchDirectory scratch;
    ProgramLifetimeMemory kept; // many tally models in one process
    const std::string plain_line =
        response("Q", 1, "U1", "M P", "abcdefghijklmnopqrstuvwxyz0123456789");
    for (int shift = 0; shift < 16; ++shift)
        for (std::size_t at = 11; at < plain_line.size(); ++at) {
            std::string line = plain_line;
            line.insert(at, 1, '\r');
            // Empty lines first move the other line against the chunks.
            std::string bytes = std::string(shift, '\n') + line;
            write_file("qorprsps.txt", bytes);
            reset_tally_model();
            count_line_by_line(bytes);
            std::string want = model_text();
            reset_tally_model();
            read_responses();
            ASSERT_EQ(model_text(), want) << "shift " << shift << ", CR at " << at;
        }
}

// A control character in a line's first eleven characters is acted on when its
// progress is shown, also in a block whose other lines are all plain.
TEST(ReadResponses, ProgressActsOnControlCharacters) {
    ScratchDirectory scratch;
    std::string bytes = response("FIRST", 1, "U0", "M P", "yes");
    bytes += response("Q\aQ", 1, "U1", "M P", "yes");
    for (int i = 0; i < 500; ++i) bytes += response("PLAIN", 1, "U2", "M P", "yes");
    write_file("qorprsps.txt", bytes);
    int bells = platform::bells_rung();
    read_responses();
    EXPECT_EQ(platform::bells_rung(), bells + 1);
}

TEST(ReadResponses, BadLinesAndMissingFilesEndInTheErrorWindow) {
    ScratchDirectory scratch;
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
