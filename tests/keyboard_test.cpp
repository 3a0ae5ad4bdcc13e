#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyQueue, QueuedKeysComeInOrderThenEscapeWithoutATerminal) {
    platform::queue_keys({'a', 0x3B00});
    platform::queue_key(13);
    EXPECT_EQ(platform::wait_key(), 'a');
    EXPECT_EQ(platform::wait_key(), 0x3B00);
    EXPECT_EQ(platform::wait_key(), 13);
    EXPECT_EQ(platform::wait_key(), 27);
    platform::queue_key('z');
    platform::clear_queued_keys();
    EXPECT_EQ(platform::wait_key(), 27);
}

} // namespace
