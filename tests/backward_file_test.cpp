/*
 * Writes byte strings to a file, reads them back line by line from the end, and compares the lines
 * with lists written by hand or with the reference reader. Both comparisons go through one helper
 * with a fixed file name, so each test first sets up a scratch directory. The last test expects
 * the error exit status when there is no file to open.
 */
#include "engine/backward_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "support/batch_block_size.h"
#include "support/exit_capture.h"
#include "support/reference_tally.h"
#include "support/scratch_directory.h"

namespace {

std::vector<std::string> lines_read_backwards(const std::string& bytes) {
    write_file("lines.txt", bytes);
    std::vector<std::string> lines;
    BackwardFile file = open_backwards("lines.txt");
    // Room for 254 characters and the NUL; longer lines come back cut.
    char buffer[255];
    while (read_line_backwards(buffer, sizeof buffer, file)) lines.push_back(buffer);
    close_backwards(file);
    return lines;
}

TEST(ReadLineBackwards, SmallFilesReadFromTheirEnd) {
    ScratchDirectory scratch;
    // Lines are expected last first. CR bytes vanish, a NUL reads as a blank, and an empty line
    // counts between others but not at the start of the file.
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
            // Draws only from the first five characters, a, b, c, blank and CR, so line feeds come
            // only from the line ends added below.
            for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % 5];
            if (random() % 50 == 0) bytes += '\0';
            bytes += random() % 3 == 0 ? "\r\n" : "\n";
        }
        // The run is 300 bytes longer than a block, so it cannot lie within one.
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

} // namespace
