/*
 * Reads a file in blocks from a given end offset back to its beginning through a prefetch that
 * works ahead on its own thread. Each test writes blocks.bin, starts the prefetch with a scan
 * function, and asks for blocks by their end offset. The prefetch is stopped before the fixture
 * frees the block and closes the descriptor it reads from.
 */
#include "engine/block_prefetch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "support/scratch_directory.h"

namespace {

constexpr std::int64_t block_size = 1000;

// Marks the blocks holding an x, and notes where they hold a b.
void find_x_and_b(FileBlock& block) {
    std::string bytes(block.data, block.length);
    block.plain = bytes.find('x') != std::string::npos;
    block.line_feed_count = 0;
    // The search resumes one byte past the last hit, and npos ends it.
    for (std::size_t at = 0; (at = bytes.find('b', at)) != std::string::npos; ++at)
        block.line_feeds[block.line_feed_count++] = static_cast<std::int32_t>(at);
}

struct PrefetchedFile {
    ScratchDirectory scratch;
    int descriptor = -1;
    FileBlock block{};

    explicit PrefetchedFile(const std::string& bytes) {
        std::FILE* file = std::fopen("blocks.bin", "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        descriptor = open("blocks.bin", O_RDONLY);
        allocate_block(block, block_size, false);
    }
    ~PrefetchedFile() {
        free_block(block);
        close(descriptor);
    }
    std::string bytes() const { return std::string(block.data, block.length); }
};

std::string numbered_bytes(std::int64_t size) {
    std::string bytes;
    // The cycle of 23 letters runs from a to w, so an x occurs only where a test puts one. As 1000
    // is no multiple of 23, neighbouring blocks start with different letters.
    for (std::int64_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + i % 23);
    return bytes;
}

TEST(BlockPrefetch, DeliversTheBlocksFromTheEndTowardsTheBeginning) {
    std::string bytes = numbered_bytes(4500);
    bytes[1200] = 'x';
    PrefetchedFile file(bytes);
    // The ends are 3500, 2500, 1500 and 500, so the last block is only 500 bytes long. The bytes
    // from 3500 to 4500 are outside the range.
    BlockPrefetch* prefetch = start_block_prefetch(file.descriptor, 3500, block_size, find_x_and_b);
    ASSERT_NE(prefetch, nullptr);
    // 3000 is not a block end. The refusal uses nothing up, as the loop still gets the block
    // ending at 3500.
    EXPECT_EQ(take_block(prefetch, 3000, file.block), BlockTaken::not_ahead);
    for (std::int64_t end = 3500; end > 0; end -= block_size) {
        ASSERT_EQ(take_block(prefetch, end, file.block), BlockTaken::taken) << end;
        std::int64_t start = end > block_size ? end - block_size : 0;
        EXPECT_EQ(file.block.start, start);
        EXPECT_EQ(file.bytes(), bytes.substr(start, end - start));
        EXPECT_EQ(file.block.plain, start == 500); // the block with the x
        ASSERT_GT(file.block.line_feed_count, 0);
        EXPECT_EQ(file.block.data[file.block.line_feeds[0]], 'b');
    }
    stop_block_prefetch(prefetch);
}

TEST(BlockPrefetch, AFileCutShortFailsAtTheBlockThatIsMissing) {
    PrefetchedFile file(numbered_bytes(1500));
    // Told the file is longer than it is, as when it shrinks while being read.
    BlockPrefetch* prefetch = start_block_prefetch(file.descriptor, 2500, block_size, find_x_and_b);
    ASSERT_NE(prefetch, nullptr);
    // This block would run from 1500 to 2500 and begins just where the file ends. After the
    // failure the block before it is not delivered either, although its bytes exist.
    EXPECT_EQ(take_block(prefetch, 2500, file.block), BlockTaken::read_failed);
    EXPECT_EQ(take_block(prefetch, 1500, file.block), BlockTaken::not_ahead);
    stop_block_prefetch(prefetch);
}

TEST(BlockPrefetch, StopsWhileBlocksWaitUntaken) {
    PrefetchedFile file(numbered_bytes(9000));
    BlockPrefetch* prefetch = start_block_prefetch(file.descriptor, 9000, block_size, find_x_and_b);
    ASSERT_NE(prefetch, nullptr);
    ASSERT_EQ(take_block(prefetch, 9000, file.block), BlockTaken::taken);
    stop_block_prefetch(prefetch); // the thread is waiting for a free buffer
    // With an end of 0 there is no block to read, so no prefetch is made, and stopping a null one
    // is allowed.
    EXPECT_EQ(start_block_prefetch(file.descriptor, 0, block_size, find_x_and_b), nullptr);
    stop_block_prefetch(nullptr);
}

} // namespace
