// A file read line by line from its end towards its beginning, in large blocks
// read ahead on a thread of their own.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/block_prefetch.h"

// A file read line by line from its end, in large blocks.
struct BackwardFile {
    std::FILE* stream; // read through its descriptor
    int descriptor;
    const char* name;
    std::int64_t unread; // bytes [0, unread) are still to be read
    // The block being read. It is plain when it holds no NUL or tab and a line
    // feed follows every CR.
    FileBlock block;
    std::int64_t line_feeds_below; // the block's line feeds before unread
    BlockPrefetch* prefetch;       // the blocks before this one, read ahead; or null
    // Called before a failed read fails the run, or null.
    void (*before_failure)();
};

constexpr std::int64_t backward_block_size = 1 << 20;

// The block size in use: backward_block_size, unless a test set another. A file
// of more than one block is read ahead and counted on threads of their own, so a
// tiny block takes small files down the multi-block, threaded path; 0 puts back
// backward_block_size.
std::int64_t batch_block_size();
void set_batch_block_size_for_tests(std::int64_t size);

// Opens the file at its end; a file that cannot be opened or sought fails the run
// (engine_reports). A last byte that is not a line feed belongs to the last line.
// before_failure, when not null, runs before a failed read fails the run.
BackwardFile open_backwards(const char* name, void (*before_failure)() = nullptr);

// The line before the ones already read, CR bytes removed, NUL bytes as blanks,
// cut to its first size - 1 characters; false at the beginning of the file.
bool read_line_backwards(char* buffer, int size, BackwardFile& file);

void close_backwards(BackwardFile& file);
