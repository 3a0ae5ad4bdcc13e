// The responses file read from its end towards its beginning, the order in which
// each user's newest response comes first. The file is read in blocks of 1 MiB
// with pread, the blocks before the current one ahead on a thread of their own
// (block_prefetch), each scanned once for its line feeds (block_scan). A line is
// found by stepping back through the block's list of line feeds; a line that runs
// past the start of the block takes the rest of its bytes from small reads.
//
// Why so: with blocks read ahead, copying the file from the system overlaps the
// parsing of the block before, and a block with its line feeds listed lets the
// reader count the lines that lie whole in it where they stand, without copying
// them (response_reader.cpp); this reader only copies the lines that the block
// path leaves over. See bench/README.md for the figures.
//
// Invariants: bytes [0, unread) are still to be read, and every line of the file
// is returned exactly once, newest first, as splitting the whole file at its line
// feeds would give it: CR bytes removed, NUL bytes as blanks, cut to the buffer.
// line_feeds_below counts the block's line feeds before unread, so that no line
// feed is looked at twice. A read that fails or meets the end of the file early
// fails the run with "Bad <name> file!" (engine_reports).
#include "engine/backward_file.h"
#include "engine/tally_storage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/block_scan.h"
#include "engine/engine_reports.h"
#include "engine/tally.h"
#include "platform/files.h"
#include "support/spr.h"

namespace {

std::int64_t block_size_in_use = backward_block_size;

[[noreturn]] void bad_file(const BackwardFile& file) {
    if (file.before_failure != nullptr) file.before_failure();
    report_failure(spr("   Bad %s file!", file.name));
}

void read_exactly(const BackwardFile& file, char* destination, std::int64_t size,
                  std::int64_t offset) {
    if (!platform::read_file_at(file.descriptor, destination, size, offset)) bad_file(file);
}

void load_block_ending_at(BackwardFile& file, std::int64_t end) {
    BlockTaken taken =
        file.prefetch ? take_block(file.prefetch, end, file.block) : BlockTaken::not_ahead;
    if (taken == BlockTaken::read_failed) bad_file(file);
    if (taken == BlockTaken::not_ahead) {
        FileBlock& block = file.block;
        block.start = end > batch_block_size() ? end - batch_block_size() : 0;
        block.length = end - block.start;
        read_exactly(file, block.data, block.length, block.start);
        scan_block(block);
    }
    file.line_feeds_below = file.block.line_feed_count;
}

bool in_block(const BackwardFile& file, std::int64_t offset) {
    return offset >= file.block.start && offset < file.block.start + file.block.length;
}

// Offset of the last line feed before end, or -1.
std::int64_t previous_line_feed(BackwardFile& file, std::int64_t end) {
    while (end > 0) {
        if (!in_block(file, end - 1)) load_block_ending_at(file, end);
        const FileBlock& block = file.block;
        std::int64_t& below = file.line_feeds_below;
        while (below > 0 && block.line_feeds[below - 1] >= end - block.start) --below;
        if (below > 0) return block.start + block.line_feeds[below - 1];
        end = block.start;
    }
    return -1;
}

// Appends bytes to the line, CR bytes dropped and NUL bytes as blanks.
int append_line_bytes(char* line, int copied, int limit, const char* data, std::int64_t size) {
    std::int64_t space = limit - copied;
    if (size <= 0) return copied;
    if (size <= space && !std::memchr(data, '\r', size) && !std::memchr(data, 0, size)) {
        std::memcpy(line + copied, data, size);
        return copied + static_cast<int>(size);
    }
    for (std::int64_t i = 0; i < size && copied < limit; ++i)
        if (data[i] != '\r') line[copied++] = data[i] == 0 ? ' ' : data[i];
    return copied;
}

// The first characters of the line [start, end); lines that run past the block
// take their remainder from small reads.
int copy_line_start(BackwardFile& file, std::int64_t start, std::int64_t end, char* line,
                    int limit) {
    int copied = 0;
    char scratch[512];
    while (start < end && copied < limit) {
        std::int64_t size;
        const char* data;
        if (in_block(file, start)) {
            data = file.block.data + (start - file.block.start);
            size = std::min(end, file.block.start + file.block.length) - start;
        } else {
            size = std::min<std::int64_t>(end - start, sizeof scratch);
            read_exactly(file, scratch, size, start);
            data = scratch;
        }
        copied = append_line_bytes(line, copied, limit, data, size);
        start += size;
    }
    line[copied] = 0;
    return copied;
}

} // namespace

std::int64_t batch_block_size() {
    return block_size_in_use;
}

void set_batch_block_size_for_tests(std::int64_t size) {
    block_size_in_use = size > 0 ? size : backward_block_size;
}

BackwardFile open_backwards(const char* name, void (*before_failure)()) {
    std::FILE* stream = platform::open_file(name, "rb");
    if (stream == nullptr) {
        const char* reason = platform::file_error_text(errno);
        report_failure(spr("  Can't open %s!", name), reason);
    }
    BackwardFile file{};
    file.stream = stream;
    file.descriptor = fileno(stream);
    file.name = name;
    file.before_failure = before_failure;
    std::int64_t size = platform::file_end(file.descriptor);
    if (size < 0) bad_file(file);
    const std::int64_t block_size = batch_block_size();
    if (!allocate_block(file.block, block_size, size > block_size)) report_out_of_memory();
    file.unread = size;
    if (size > 0) {
        load_block_ending_at(file, size);
        if (file.block.data[file.block.length - 1] == '\n') file.unread = size - 1;
        file.prefetch =
            start_block_prefetch(file.descriptor, file.block.start, block_size, scan_block);
    }
    return file;
}

bool read_line_backwards(char* buffer, int size, BackwardFile& file) {
    if (file.unread == 0) return false;
    std::int64_t end = file.unread;
    std::int64_t line_feed = previous_line_feed(file, end);
    file.unread = line_feed < 0 ? 0 : line_feed;
    int copied = copy_line_start(file, line_feed + 1, end, buffer, size - 1);
    // At the beginning of the file a line of nothing but CR bytes is no line.
    return copied > 0 || line_feed >= 0;
}

void close_backwards(BackwardFile& file) {
    stop_block_prefetch(file.prefetch);
    file.prefetch = nullptr;
    std::fclose(file.stream);
    free_block(file.block);
}
