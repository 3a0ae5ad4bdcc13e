#include "platform/keyboard.h"

#include "platform/program_exit.h"
#include "platform/terminal.h"
#include "support/exit_status.h"

#include <deque>

namespace platform {
namespace {

std::deque<std::uint16_t> queued_keys;

} // namespace

std::uint16_t wait_key() {
    if (!queued_keys.empty()) {
        const std::uint16_t key = queued_keys.front();
        queued_keys.pop_front();
        return key;
    }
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
}

} // namespace platform
