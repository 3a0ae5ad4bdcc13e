#include "engine/block_prefetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <unistd.h>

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
    // Rooms free for the thread, cancelled to stop it; and blocks read and not
    // taken yet, in the order read.
    platform::HandoffQueue<FileBlock, prefetch_depth> spare;
    platform::HandoffQueue<Waiting, prefetch_depth> waiting;
    std::int64_t next_read_end; // the thread's next block ends here
    std::int64_t next_take_end; // the reader's next block ends here
};

namespace {

// Reads the next block into a spare room; false when the thread is done.
bool read_next(BlockPrefetch& p) {
    Waiting done{};
    if (!platform::take(p.spare, done.block)) return false;
    std::int64_t end = p.next_read_end;
    std::int64_t start = std::max<std::int64_t>(end - p.block_size, 0);
    bool read = read_file_bytes(p.descriptor, done.block.data, end - start, start);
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
    delete p;
}

} // namespace

bool read_file_bytes(int descriptor, char* destination, std::int64_t size, std::int64_t offset) {
    while (size > 0) {
        ssize_t got = pread(descriptor, destination, static_cast<std::size_t>(size), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        destination += got;
        offset += got;
        size -= got;
    }
    return true;
}

bool allocate_block(FileBlock& block, std::int64_t block_size, bool large_file) {
    block = FileBlock{};
    block.huge_room = large_file ? block_size : 0;
    block.data = static_cast<char*>(large_file ? platform::allocate_huge_pages(block_size)
                                               : std::malloc(block_size));
    block.line_feeds =
        static_cast<std::int32_t*>(std::malloc(block_size * sizeof *block.line_feeds));
    if (block.data != nullptr && block.line_feeds != nullptr) return true;
    free_block(block);
    return false;
}

void free_block(FileBlock& block) {
    if (block.huge_room > 0)
        platform::release_huge_pages(block.data, static_cast<std::size_t>(block.huge_room));
    else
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
    int rooms = 0;
    for (FileBlock block; rooms < prefetch_depth && allocate_block(block, block_size, true);
         ++rooms)
        platform::put(p->spare, block);
    if (rooms < prefetch_depth || !platform::start_thread(p->thread, read_ahead, p)) {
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
