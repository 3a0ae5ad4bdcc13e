/*
 * Checks that wait_key returns queued keys first in, first out, and that an empty queue without a
 * terminal gives 27 (Escape) instead of blocking.
 */
#include "platform/keyboard.h"

#include "platform/pc_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyQueue, QueuedKeysComeInOrderThenEscapeWithoutATerminal) {
    platform::queue_keys({'a', key_f1});
    platform::queue_key(13);
    EXPECT_EQ(platform::wait_key(), 'a');
    EXPECT_EQ(platform::wait_key(), key_f1);
    EXPECT_EQ(platform::wait_key(), 13);
    EXPECT_EQ(platform::wait_key(), 27);
    platform::queue_key('z');
    platform::clear_queued_keys();
    EXPECT_EQ(platform::wait_key(), 27);
}

} // namespace
