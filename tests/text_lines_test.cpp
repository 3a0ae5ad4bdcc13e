#include "engine/text_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/scratch_directory.h"

namespace {

// fgets on a text-mode stream, a character at a time: what the block reader
// must give piece for piece. The number of characters read, 0 at the end.
int reference_line(char* buffer, int size, std::FILE* file) {
    int n = 0;
    while (n < size - 1) {
        int c = std::getc(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return n;
}

// The pieces of the file that a reader passes on: those with a visible start
// (a NUL-only piece is skipped by every caller), each with its line number.
std::vector<std::string> pieces(const char* name, int size, bool reference) {
    std::FILE* file = std::fopen(name, "rb");
    std::vector<std::string> out;
    char buffer[256];
    static TextLines lines;
    start_text_lines(lines, file);
    while (reference ? reference_line(buffer, size, file) > 0
                     : read_text_line(lines, buffer, size)) {
        if (buffer[0] == 0) continue;
        out.push_back(buffer);
        if (!reference) out.back() += "@" + std::to_string(lines.line_of_last);
    }
    std::fclose(file);
    return out;
}

// Writes the parts to the file, each part a run of bytes or a hole of that many
// NUL bytes left unwritten.
void write_sparse(const char* name, const std::vector<std::pair<std::string, long>>& parts) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    off_t at = 0;
    for (const auto& [bytes, hole] : parts) {
        at += hole;
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        at += static_cast<off_t>(bytes.size());
    }
    ASSERT_EQ(::ftruncate(fd, at), 0);
    ::close(fd);
}

// The reference's pieces with the line numbers counted from its line feeds.
std::vector<std::string> numbered(const std::vector<std::string>& reference, const char* name) {
    std::vector<std::string> out;
    std::FILE* file = std::fopen(name, "rb");
    long line = 1;
    char buffer[256];
    for (int n; (n = reference_line(buffer, 255, file)) > 0; line += buffer[n - 1] == '\n') {
        if (buffer[0] != 0) out.push_back(std::string(buffer) + "@" + std::to_string(line));
    }
    std::fclose(file);
    EXPECT_EQ(out.size(), reference.size());
    return out;
}

TEST(TextLines, PiecesAndLineNumbersAreThoseOfFgetsOnRandomAndSparseFiles) {
    ScratchDirectory scratch;
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\t', ' '};
    for (int round = 0; round < 60; ++round) {
        std::vector<std::pair<std::string, long>> parts;
        for (int part = 0; part < 4; ++part) {
            std::string bytes;
            std::size_t length = random() % 2000;
            for (std::size_t i = 0; i < length; ++i) bytes += alphabet[random() % sizeof alphabet];
            // Holes of a few bytes up to several blocks, around multiples of a piece.
            long hole = round % 3 == 0 ? 0 : static_cast<long>(random() % 300000);
            parts.emplace_back(bytes, hole);
        }
        write_sparse("file", parts);
        EXPECT_EQ(pieces("file", 255, false), numbered(pieces("file", 255, true), "file")) << round;
    }
}

TEST(TextLines, LineNumbersCountLineFeedsBeforeAnOffsetAcrossHoles) {
    ScratchDirectory scratch;
    write_sparse("file", {{"a\nb\n", 0}, {"c\n", 5 << 20}, {"d", 100}});
    int fd = ::open("file", O_RDONLY);
    struct Case {
        std::int64_t end;
        std::int64_t line;
    } cases[] = {{0, 1},
                 {1, 1},
                 {2, 2},
                 {4, 3},
                 {4 + (5 << 20) + 1, 3},
                 {4 + (5 << 20) + 2, 4},
                 {4 + (5 << 20) + 102, 4}};
    for (const Case& c : cases) EXPECT_EQ(line_number_at(fd, c.end), c.line) << c.end;
    ::close(fd);
}

} // namespace
