// The scan of a block: its line feeds in order, and whether it is plain (no NUL,
// no tab, a line feed after every CR). The wide scan takes sixteen bytes at a
// time, so each odd byte is put at every place of several chunks, and the result
// is compared with a byte-by-byte reading of the same block.
#include "engine/block_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Scanned {
    std::vector<std::int32_t> line_feeds;
    bool plain;
    bool operator==(const Scanned&) const = default;
};

Scanned scanned(std::string bytes) {
    std::vector<std::int32_t> offsets(bytes.size() + 1);
    FileBlock block{};
    block.data = bytes.data();
    block.line_feeds = offsets.data();
    block.length = static_cast<std::int64_t>(bytes.size());
    scan_block(block);
    offsets.resize(static_cast<std::size_t>(block.line_feed_count));
    return {offsets, block.plain};
}

Scanned byte_by_byte(const std::string& bytes) {
    Scanned expected{{}, true};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') expected.line_feeds.push_back(static_cast<std::int32_t>(i));
        bool lone_cr = bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
        if (bytes[i] == 0 || bytes[i] == '\t' || lone_cr) expected.plain = false;
    }
    return expected;
}

TEST(BlockScan, EveryOddByteAtEveryPlaceOfAChunk) {
    const std::string odd[] = {"\n", "\r\n", "\r", std::string(1, '\0'), "\t", "\x0b", "\r\r\n"};
    for (std::size_t length : {15u, 16u, 17u, 48u}) {
        for (const std::string& bytes : odd) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string block(length, 'a');
                for (std::size_t k = 5; k < length; k += 11) block[k] = '\n';
                block.insert(at, bytes);
                EXPECT_EQ(scanned(block), byte_by_byte(block))
                    << "length " << length << ", byte " << int(bytes[0]) << " at " << at;
            }
        }
    }
}

} // namespace
