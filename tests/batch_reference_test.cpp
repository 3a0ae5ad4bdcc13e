// The batch path (the template patterns, then read_responses with its block scan,
// word-wide field scan, caches, answer index, prefetch and counting threads)
// against the plainly written reference of support/reference_tally.h, on boards
// written out and generated, each read in blocks of the production size and in
// tiny ones: the tiny blocks take small files down the multi-block, threaded path,
// with lines across block ends, and the questions shared out between two counting
// threads whatever processors the machine has.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/backward_file.h"
#include "engine/catalogue.h"
#include "engine/response_reader.h"
#include "engine/tally.h"
#include "platform/exit_status.h"
#include "support/batch_block_size.h"
#include "support/counting_threads.h"
#include "support/exit_capture.h"
#include "support/program_lifetime.h"
#include "support/reference_tally.h"
#include "support/scratch_directory.h"
#include "support/tally_text.h"

namespace {

// 0: the production block size.
constexpr std::int64_t block_sizes[] = {0, 7, 64, 255, 4096};

struct Board {
    std::string templates; // QORPLRPT.SPC
    std::string responses; // qorprsps.txt
};

// Reads the board's files as a report run does, in blocks of block_size, and
// checks the tally model and the verdict on the file against the reference's.
void expect_as_reference(const Board& board, std::int64_t block_size) {
    SCOPED_TRACE("block size " + std::to_string(block_size));
    reset_tally_model();
    write_file("QORPLRPT.SPC", board.templates);
    write_file("qorprsps.txt", board.responses);
    load_template_tallies();
    ReferenceTally reference = reference_of_model();
    const bool sound = reference_read_responses(reference, board.responses);
    BatchBlockSize size(block_size);
    CountingThreads threads(2);
    EXPECT_EQ(exit_status_of([] { read_responses(); }), sound ? -1 : exit_error);
    EXPECT_EQ(model_text(), reference_text(reference));
}

// One response line with the fields in their columns, the answer from column 45.
std::string response(const std::string& name, int question, const std::string& user,
                     const char* codes, const std::string& answer, const char* end = "\n") {
    char line[120];
    std::snprintf(line, sizeof line, "%-8s%02d %-30s%s ", name.c_str(), question, user.c_str(),
                  codes);
    return line + answer + end;
}

std::string with_nul(std::string line, std::size_t at) {
    line[at] = '\0';
    return line;
}

TEST(BatchReference, SmallBoards) {
    ScratchDirectory scratch;
    ProgramLifetimeMemory kept; // many tally models in one process
    const std::string long_answer(300, 'L');
    const Board boards[] = {
        // Only the latest visit of each user counts; names and user-IDs are
        // compared with their letter case, answers without it.
        {"", response("FOOD", 1, "ANN", "F P", "Pizza") + response("FOOD", 2, "ANN", "F P", "no") +
                 response("Food", 1, "ANN", "M F", "pizza") +
                 response("FOOD", 1, "ann", "F F", "PIZZA") +
                 response("FOOD", 1, "ANN", "F F", "Sushi") +
                 response("FOOD", 2, "ANN", "f p", "NO")},
        // A visit without question 1 leaves its user uncounted.
        {"", response("PETS", 1, "BOB", "M P", "cat") + response("PETS", 2, "BOB", "M P", "old") +
                 response("PETS", 2, "BOB", "? P", "new")},
        // Template patterns first, the earlier one winning; "^" a blank there.
        {"FOOD    01 y* n* @ *pizza* George^Washington *\r\nFOOD    02 @@ a*b*c\r\n",
         response("FOOD", 1, "U1", "M P", "yes") + response("FOOD", 1, "U2", "F F", "No way") +
             response("FOOD", 1, "U3", "M P", "x") + response("FOOD", 1, "U4", "M P", "PIZZA!") +
             response("FOOD", 1, "U5", "M P", "george washington") +
             response("FOOD", 1, "U6", "M P", "George^Washington") +
             response("FOOD", 2, "U7", "M P", "NO") + response("FOOD", 2, "U7", "M P", "aXbYc") +
             response("FOOD", 2, "U7", "M P", "abx")},
        // Answers that hold "*" or "@" catch the answers read after them.
        {"", response("Q", 2, "U1", "M P", "b") + response("Q", 2, "U2", "M P", "a") +
                 response("Q", 2, "U3", "M P", "@") + response("Q", 3, "U1", "M P", "yes, sure") +
                 response("Q", 3, "U2", "M P", "Y*") + response("Q", 3, "U3", "M P", "*")},
        // Tabs (before column 45 they move the answer), CR bytes anywhere, NUL
        // bytes, CR CR LF ends, no line feed at the end.
        {"", "Q\t" + response("Q", 1, "U1", "M P", "tab before").substr(8) +
                 response("Q", 2, "U1\t", "M P", "x\ty", "\r\n") +
                 response("Q", 3, "U1", "M P", "c\rr", "\r\r\n") +
                 response("Q", 4, "U1", "M P", std::string("n\0l", 3)) +
                 with_nul(response("QX", 5, "U1", "M P", "nul name"), 1) +
                 response("Q", 6, "U1", "M P", "last", "")},
        // Lines cut at 254 characters, four-field lines, a 31-character user-ID.
        {"", response("Q", 1, "U1", "M P", long_answer) + response("Q", 2, "U1", "P", "one code") +
                 response("Q", 3, "U1", "M", "no code") +
                 response("Q", 4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123FP", "M M", "id")},
        // Short and empty lines are passed over; a first line of CR bytes is none.
        {"", "\r\r\nshort\n\n12345678\n" + response("Q", 1, "U1", "M P", "x") + "\n\r\n"},
        // A bad line ends the run: the lines after it in the file are counted.
        {"", response("Q", 1, "U1", "M P", "never") + "just a comment\n" +
                 response("Q", 1, "U2", "M P", "counted")},
        {"", response("Q", 0, "U1", "M P", "x") + response("Q", 1, "U2", "M P", "y")},
        {"", response("Q", 1, "U2", "M P", "y") + response("Q", 21, "U1", "M P", "x")},
        {"", "QQQQQQQQ 01 USER\n" + response("Q", 1, "U2", "M P", "y")},
        {"", "QQQQQQQQ -1 USER M P\n"},
        {"", ""},
    };
    for (const Board& board : boards)
        for (std::int64_t block_size : block_sizes) {
            SCOPED_TRACE(board.templates + board.responses);
            expect_as_reference(board, block_size);
        }
}

// A random board: visits of a few users to a few questionnaires (names and
// answers in changed letter case, answers that are patterns), with tabs, CR and
// NUL bytes, long, short and now and then bad lines.
Board random_board(std::mt19937& random, std::size_t size) {
    const char* const names[] = {"FOOD", "Food", "PETS", "P\tETS", "food    "};
    const char* const answers[] = {"yes", "YES", "no", "n*",    "@",     "@@",   "a^b",
                                   "a b", "*",   "",   "pizza", "PIZZA", "x\ty", "  spaced  "};
    const char* const codes[] = {"M P", "F F", "F P", "f p", "? ?", "P", "F"};
    const char* const ends[] = {"\n", "\r\n", "\r\r\n"};
    auto pick = [&](const auto& items) { return items[random() % std::size(items)]; };
    Board board;
    if (random() % 2) board.templates = "FOOD    01 y* n^* @ *\r\nPETS    02 *a* @@\n";
    while (board.responses.size() < size) {
        std::string name = pick(names);
        std::string user = "U" + std::to_string(random() % 12);
        if (random() % 20 == 0) user = std::string(28 + random() % 4, 'I');
        int first = random() % 5 == 0 ? 2 : 1;
        int last = first + static_cast<int>(random() % 4);
        for (int q = first; q <= last; ++q) {
            std::string answer = pick(answers);
            if (random() % 30 == 0) answer = std::string(200 + random() % 200, 'A');
            std::string line = response(name, q, user, pick(codes), answer, pick(ends));
            switch (random() % 60) {
            case 0:
                line.insert(random() % 46, 1, '\t');
                break;
            case 1:
                line.insert(random() % line.size(), 1, '\r');
                break;
            case 2:
                line.insert(random() % line.size(), 1, '\0');
                break;
            case 3:
                line = random() % 2 ? "short\n" : "\n";
                break;
            case 4:
                if (random() % 4 == 0) line = "not a response line\n";
                break;
            }
            board.responses += line;
        }
    }
    if (random() % 4 == 0) board.responses.pop_back();
    return board;
}

TEST(BatchReference, RandomBoards) {
    ScratchDirectory scratch;
    ProgramLifetimeMemory kept;
    std::mt19937 random(13);
    for (int i = 0; i < 40; ++i) {
        Board board = random_board(random, 500 + random() % 6000);
        SCOPED_TRACE("board " + std::to_string(i));
        for (std::int64_t block_size : block_sizes) expect_as_reference(board, block_size);
    }
}

// Files of more than two production blocks, with faulty bytes in every block, then
// only in the last line (blocks without any are counted straight from the block),
// and a line longer than a whole block.
TEST(BatchReference, LargeFiles) {
    ScratchDirectory scratch;
    ProgramLifetimeMemory kept;
    std::mt19937 random(11);
    const char* const answers[] = {"yes", "Y", "no", "n*", "pizza", "PIZZA", "a@", "", "x\ty"};
    const char* const ends[] = {"\n", "\r\n", "\r\r\n"};
    const char* const codes[] = {"M P", "F F", "F P", "M F"};
    for (bool everywhere : {true, false}) {
        std::string bytes;
        while (bytes.size() < 2 * backward_block_size + 5000) {
            std::string name = random() % 2 ? "FOOD" : "Pets";
            std::string user = "U" + std::to_string(random() % 300);
            int questions = 1 + static_cast<int>(random() % 4);
            for (int q = 1; q <= questions; ++q) {
                std::string line =
                    response(name, q, user, codes[random() % 4], answers[random() % 9], "");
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
        // From one block into the next but one.
        std::string giant(backward_block_size + 100, 'G');
        bytes.insert(bytes.find('\n', backward_block_size - 50) + 1,
                     response("Pets", 1, "U9", "M P", giant));
        SCOPED_TRACE(everywhere ? "faults everywhere" : "faults at the end");
        for (std::int64_t block_size : {std::int64_t{0}, std::int64_t{4096}})
            expect_as_reference({"", bytes}, block_size);
    }
}

// A CR inside a line is dropped wherever it stands against the 16-byte chunks in
// which blocks are scanned (a CR at a chunk's end is decided by the next chunk).
TEST(BatchReference, ACrInsideALineIsDroppedWhereverItStands) {
    ScratchDirectory scratch;
    ProgramLifetimeMemory kept;
    const std::string plain_line =
        response("Q", 1, "U1", "M P", "abcdefghijklmnopqrstuvwxyz0123456789");
    for (int shift = 0; shift < 16; ++shift)
        for (std::size_t at = 11; at < plain_line.size(); ++at) {
            std::string line = plain_line;
            line.insert(at, 1, '\r');
            SCOPED_TRACE("shift " + std::to_string(shift) + ", CR at " + std::to_string(at));
            // Empty lines first move the other line against the chunks.
            expect_as_reference({"", std::string(shift, '\n') + line}, 0);
            if (HasFailure()) return;
        }
}

} // namespace
