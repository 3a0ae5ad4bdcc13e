// Lines of a text file written on DOS, read in blocks as fgets would deliver
// them: at most size - 1 characters at a time, CR LF read as LF. The template
// file is read this way at start-up and at report time; a damaged or sparse file
// of any size costs a few operations per byte, and a run of NUL bytes that
// the readers would pass over anyway (a hole of a sparse file) is skipped
// without reading it.
#pragma once

#include <cstdint>
#include <cstdio>

struct TextLines {
    int descriptor = -1;
    std::int64_t offset = 0;       // file position of the byte after the buffered ones
    std::int64_t line = 1;         // line number of the next character, counting line feeds
    std::int64_t line_of_last = 1; // line number at which the last piece began
    int at = 0;
    int end = 0;
    bool finished = false;
    char data[64 * 1024];
};

// Starts at the stream's current position; the stream itself is not read from.
void start_text_lines(TextLines& lines, std::FILE* stream);

// The next piece of a line into buffer, as fgets(buffer, size, stream) on a
// text-mode stream would give it (size at most 256); false at the end of the file.
bool read_text_line(TextLines& lines, char* buffer, int size);

// The number of the line that ends at byte offset end of the file (1 for the
// first): one more than the line feeds before it. Holes of a sparse file hold
// none and are not read.
std::int64_t line_number_at(int descriptor, std::int64_t end);
