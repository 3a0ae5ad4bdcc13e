// The blocks that a file read from its end towards its beginning asks for next,
// read ahead on a thread of their own: copying them from the system and scanning
// them overlaps the parsing of the block before.
#pragma once

#include <cstdint>

struct BlockPrefetch;

// Bytes [start, start + length) of the file, and what a scan of them found.
struct FileBlock {
    char* data;               // space for a whole block
    std::int32_t* line_feeds; // space for a whole block's offsets
    std::int64_t start;
    std::int64_t length;
    std::int64_t line_feed_count; // offsets of its line feeds in data, ascending
    bool plain;                   // no NUL, no tab, and a line feed after every CR
    // The size data was asked for in huge pages; 0: from malloc; -1: in the
    // read-ahead's shared space, released with it.
    std::int64_t huge_space;
};

// The buffers of a block: false when there is not enough memory. Buffers for a
// large file take whole huge pages (see platform/memory.h).
bool allocate_block(FileBlock& block, std::int64_t block_size, bool large_file);
void free_block(FileBlock& block);

// Starts reading blocks of block_size bytes, the first ending at first_end, each
// next one ending where the one before starts, down to offset 0. The scan runs
// on the thread for every block read. Null when there is nothing to read ahead or
// no thread can be started: the caller reads for itself.
BlockPrefetch* start_block_prefetch(int descriptor, std::int64_t first_end, std::int64_t block_size,
                                    void (*scan)(FileBlock& block));

enum class BlockTaken { taken, read_failed, not_ahead };

// The block ending at end: it takes the place of block (the buffers are
// exchanged). not_ahead when it is not the next block of the sequence (nothing
// changes); read_failed when reading it failed or met the end of the file early.
BlockTaken take_block(BlockPrefetch* prefetch, std::int64_t end, FileBlock& block);

// Ends the thread and releases its buffers, with the space of every buffer it
// gave out: a block taken from it is not to be read afterwards (free_block still
// frees what is its own). Null does nothing.
void stop_block_prefetch(BlockPrefetch* prefetch);
