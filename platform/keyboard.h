// The blocking key read of the machine, mapped to PC key codes: the character
// for keys that have one (code page 437), the scan code times 256 otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace platform {

// Waits for the next key. With no terminal and no queued key it returns ESC (27)
// at once, so that a run without a keyboard never waits for a key that cannot come.
std::uint16_t wait_key();

// Queues keys that wait_key returns before anything else, in order (tests).
void queue_keys(std::initializer_list<std::uint16_t> keys);
void queue_key(std::uint16_t key);
void clear_queued_keys();

} // namespace platform
