#include "platform/keyboard.h"

#include "platform/exit_status.h"
#include "platform/program_exit.h"
#include "platform/terminal.h"

#include <cstddef>
#include <vector>

namespace platform {
namespace {

// Keys queued ahead, and the next one to hand out. An empty vector holds no
// memory, so a run without queued keys never allocates here (the out-of-memory
// report reads a key too).
std::vector<std::uint16_t> queued_keys;
std::size_t next_queued = 0;

} // namespace

std::uint16_t wait_key() {
    if (next_queued < queued_keys.size()) return queued_keys[next_queued++];
    clear_queued_keys();
    if (!terminal::active()) return 27;
    const int key = terminal::read_key();
    // The terminal has gone away: nobody can answer, so the run ends here
    // rather than acting on a key nobody pressed.
    if (key < 0) exit_program(exit_error);
    return static_cast<std::uint16_t>(key);
}

void queue_keys(std::initializer_list<std::uint16_t> keys) {
    queued_keys.insert(queued_keys.end(), keys);
}

void queue_key(std::uint16_t key) {
    queued_keys.push_back(key);
}

void clear_queued_keys() {
    queued_keys.clear();
    next_queued = 0;
}

} // namespace platform
