/*
 * Exercises a bounded queue between threads, where put waits while it is full and take waits while
 * it is empty. The tests pin down its two endings: after close, take still hands out what is
 * queued and then returns false; after cancel, waits end and take refuses at once, leaving the
 * items to take_left.
 */
#include "platform/handoff_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using platform::HandoffQueue;

std::vector<int> take_all(HandoffQueue<int, 3>& queue) {
    std::vector<int> taken;
    for (int item; take(queue, item);) taken.push_back(item);
    return taken;
}

} // namespace

TEST(HandoffQueue, ItemsLeaveInOrderAcrossTheRingsEndAndCloseEmptiesIt) {
    HandoffQueue<int, 3> queue;
    int item = 0;
    // Eight items pass through three places, two per round, so the starting place shifts each time
    // and the pairs come to straddle the ring's end.
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(put(queue, round * 10));
        ASSERT_TRUE(put(queue, round * 10 + 1));
        ASSERT_TRUE(take(queue, item));
        EXPECT_EQ(item, round * 10);
        ASSERT_TRUE(take(queue, item));
        EXPECT_EQ(item, round * 10 + 1);
    }
    for (int i : {7, 8, 9}) ASSERT_TRUE(put(queue, i));
    // Must come before take_all, which runs until take returns false: on an emptied queue that is
    // still open, take would wait forever.
    close(queue);
    EXPECT_EQ(take_all(queue), (std::vector<int>{7, 8, 9}));
    EXPECT_FALSE(take(queue, item));
}

TEST(HandoffQueue, CancelEndsWaitsOnBothSidesAndLeavesTheItemsForTakeLeft) {
    HandoffQueue<int, 2> empty;
    bool taken = true;
    std::thread taker([&] {
        int item;
        taken = take(empty, item);
    });
    HandoffQueue<int, 2> full;
    ASSERT_TRUE(put(full, 1));
    ASSERT_TRUE(put(full, 2));
    bool put_in = true;
    std::thread putter([&] { put_in = put(full, 3); });
    // The threads may or may not be waiting yet. Both orders must give false, as one queue has
    // nothing to take and the other no room.
    cancel(empty);
    cancel(full);
    taker.join();
    putter.join();
    EXPECT_FALSE(taken);
    EXPECT_FALSE(put_in);
    int item = 0;
    EXPECT_FALSE(take(full, item));
    ASSERT_TRUE(take_left(full, item));
    EXPECT_EQ(item, 1);
    ASSERT_TRUE(take_left(full, item));
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(take_left(full, item));
}

// Two threads pass a few buffers forward full and back empty, as the program's
// threads do, many times over: every buffer arrives whole and in order, and
// neither side loses or duplicates one. Under the thread sanitizer this also
// checks that a buffer's bytes are handed over with the buffer.
TEST(HandoffQueue, TwoThreadsPassBuffersBackAndForth) {
    constexpr int buffer_count = 3, rounds = 20000, words = 64;
    std::array<std::array<std::uint64_t, words>, buffer_count> buffers{};
    HandoffQueue<std::array<std::uint64_t, words>*, buffer_count> full, spare;
    for (auto& buffer : buffers) ASSERT_TRUE(put(spare, &buffer));

    std::thread producer([&] {
        for (std::uint64_t round = 0; round < rounds; ++round) {
            std::array<std::uint64_t, words>* buffer = nullptr;
            if (!take(spare, buffer)) return;
            for (std::uint64_t& word : *buffer) word = round;
            put(full, buffer);
        }
        close(full);
    });
    std::uint64_t expected = 0;
    int wrong = 0;
    for (std::array<std::uint64_t, words>* buffer; take(full, buffer); ++expected) {
        for (std::uint64_t word : *buffer) wrong += word != expected;
        // Handed back only after its words are read, or the producer could overwrite them
        // meanwhile.
        put(spare, buffer);
    }
    producer.join();
    EXPECT_EQ(expected, std::uint64_t{rounds});
    EXPECT_EQ(wrong, 0);
    int left = 0;
    // spare is never closed, so take would wait once it is empty; take_left returns false instead.
    for (std::array<std::uint64_t, words>* buffer; take_left(spare, buffer);) ++left;
    EXPECT_EQ(left, buffer_count);
}
