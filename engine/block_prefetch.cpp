// Blocks of the responses file read ahead of the reader, on a thread of their
// own. A large board is read from its end in blocks of 1 MiB; while the main
// thread parses one block, this thread reads the next (the one before it in the
// file) and lists its line feeds (block_scan), so that copying from the system
// and scanning overlap the parsing instead of adding to it.
//
// Shaped as two hand-off queues of fixed depth between the threads: spare holds
// the empty buffers the thread may fill, waiting the blocks filled and not yet
// taken, in file order. Buffers only move between the queues and the reader's
// block, by exchange, so no block is copied and no buffer is allocated after
// the start; three buffers in all (prefetch_depth and the one being parsed).
// The thread's buffers share one space in huge pages (two blocks of 1 MiB fill
// one 2 MiB page, where each alone would leave half of its page unused); the
// space is released with the thread, so a buffer of it that the reader holds
// then must not be read any more.
// The reader takes blocks strictly in sequence: asking for any other block
// (a line that runs past the block's start reads its rest directly) is refused
// with not_ahead and leaves the queues as they are. A read that fails or meets
// the end of the file early ends the sequence: the failure is handed over in
// its place, and the thread stops. Reads go through platform/files, so tests
// can make them fail.
#include "engine/block_prefetch.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/files.h"
#include "platform/handoff_queue.h"
#include "platform/memory.h"
#include "platform/threads.h"

namespace {

// Blocks read and waiting, at most; with the one being parsed, three buffers.
constexpr int prefetch_depth = 2;

struct Waiting {
    FileBlock block;
    bool failed;
};

} // namespace

struct BlockPrefetch {
    int descriptor;
    std::int64_t block_size;
    void (*scan)(FileBlock&);
    pthread_t thread;
    // Buffers free for the thread, cancelled to stop it; and blocks read and not
    // taken yet, in the order read.
    platform::HandoffQueue<FileBlock, prefetch_depth> spare;
    platform::HandoffQueue<Waiting, prefetch_depth> waiting;
    char* shared;               // the data of the thread's buffers, one block after the other
    std::int64_t next_read_end; // the thread's next block ends here
    std::int64_t next_take_end; // the reader's next block ends here
};

namespace {

// Reads the next block into a spare buffer; false when the thread is done.
bool read_next(BlockPrefetch& p) {
    Waiting done{};
    if (!platform::take(p.spare, done.block)) return false;
    std::int64_t end = p.next_read_end;
    std::int64_t start = std::max<std::int64_t>(end - p.block_size, 0);
    bool read = platform::read_file_at(p.descriptor, done.block.data, end - start, start);
    done.block.start = start;
    done.block.length = end - start;
    if (read) p.scan(done.block);
    done.failed = !read;
    p.next_read_end = start;
    platform::put(p.waiting, done);
    return read && start > 0;
}

void* read_ahead(void* prefetch) {
    auto& p = *static_cast<BlockPrefetch*>(prefetch);
    while (read_next(p)) continue;
    return nullptr;
}

void release(BlockPrefetch* p) {
    for (FileBlock block; platform::take_left(p->spare, block);) free_block(block);
    for (Waiting left; platform::take_left(p->waiting, left);) free_block(left.block);
    platform::release_huge_pages(p->shared,
                                 static_cast<std::size_t>(prefetch_depth * p->block_size));
    delete p;
}

// A buffer whose data lies in the thread's shared space.
bool allocate_shared_block(FileBlock& block, char* data, std::int64_t block_size) {
    block = FileBlock{};
    block.data = data;
    block.huge_space = -1;
    block.line_feeds =
        static_cast<std::int32_t*>(std::malloc(block_size * sizeof *block.line_feeds));
    return block.line_feeds != nullptr;
}

} // namespace

bool allocate_block(FileBlock& block, std::int64_t block_size, bool large_file) {
    block = FileBlock{};
    block.huge_space = large_file ? block_size : 0;
    block.data = static_cast<char*>(large_file ? platform::allocate_huge_pages(block_size)
                                               : std::malloc(block_size));
    block.line_feeds =
        static_cast<std::int32_t*>(std::malloc(block_size * sizeof *block.line_feeds));
    if (block.data != nullptr && block.line_feeds != nullptr) return true;
    free_block(block);
    return false;
}

void free_block(FileBlock& block) {
    if (block.huge_space > 0)
        platform::release_huge_pages(block.data, static_cast<std::size_t>(block.huge_space));
    else if (block.huge_space == 0)
        std::free(block.data);
    std::free(block.line_feeds);
    block.data = nullptr;
    block.line_feeds = nullptr;
}

BlockPrefetch* start_block_prefetch(int descriptor, std::int64_t first_end, std::int64_t block_size,
                                    void (*scan)(FileBlock&)) {
    if (first_end <= 0) return nullptr;
    auto p = new (std::nothrow) BlockPrefetch;
    if (p == nullptr) return nullptr;
    p->descriptor = descriptor;
    p->block_size = block_size;
    p->scan = scan;
    p->next_read_end = p->next_take_end = first_end;
    p->shared = static_cast<char*>(
        platform::allocate_huge_pages(static_cast<std::size_t>(prefetch_depth * block_size)));
    int buffers = 0;
    for (FileBlock block;
         p->shared != nullptr && buffers < prefetch_depth &&
         allocate_shared_block(block, p->shared + buffers * block_size, block_size);
         ++buffers)
        platform::put(p->spare, block);
    if (buffers < prefetch_depth || !platform::start_thread(p->thread, read_ahead, p)) {
        release(p);
        return nullptr;
    }
    return p;
}

BlockTaken take_block(BlockPrefetch* p, std::int64_t end, FileBlock& block) {
    if (end != p->next_take_end) return BlockTaken::not_ahead;
    Waiting next{{}, true};
    platform::take(p->waiting, next);
    if (next.failed) {
        platform::put(p->spare, next.block);
        p->next_take_end = -1; // nothing more comes
        return BlockTaken::read_failed;
    }
    platform::put(p->spare, block);
    block = next.block;
    p->next_take_end = block.start;
    return BlockTaken::taken;
}

void stop_block_prefetch(BlockPrefetch* p) {
    if (p == nullptr) return;
    platform::cancel(p->spare);
    pthread_join(p->thread, nullptr);
    release(p);
}
