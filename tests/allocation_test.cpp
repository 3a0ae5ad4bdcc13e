/*
 * Checks that blocks keep their bytes when resized, that zeroed blocks and string copies hold the
 * right contents, and that a request for 0 bytes ends in the fatal report. The tests release each
 * block with std::free, so the helpers have to hand out memory that free accepts.
 */
#include "support/allocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/fatal_capture.h"
#include "support/scratch_directory.h"

namespace {

TEST(Allocation, ResizeKeepsTheBytesThatFit) {
    // A null block of size 0 makes this a first allocation.
    char* block = static_cast<char*>(resize_block(nullptr, 0, 100));
    for (int i = 0; i < 100; ++i) block[i] = static_cast<char>(i);
    block = static_cast<char*>(resize_block(block, 100, 2048));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], static_cast<char>(i));
    // After shrinking, only the first 10 bytes may still be read.
    block = static_cast<char*>(resize_block(block, 2048, 10));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(block[i], static_cast<char>(i));
    std::free(block);
}

TEST(Allocation, ZeroedBlocksAndCopies) {
    auto* zeroed = static_cast<unsigned char*>(alloc_zeroed(70000)); // beyond 16 bits
    for (int i = 0; i < 70000; ++i) ASSERT_EQ(zeroed[i], 0);
    std::free(zeroed);
    char* empty = dup_string("");
    EXPECT_STREQ(empty, "");
    std::free(empty);
    char* copy = dup_string("FAVFOOD");
    EXPECT_STREQ(copy, "FAVFOOD");
    std::free(copy);
}

TEST(Allocation, NoBlockEndsInTheOutOfMemoryReport) {
    ScratchDirectory scratch;
    EXPECT_EQ(fatal_message_of([] { alloc_or_die(0); }), "There is not enough memory to continue.");
}

} // namespace
