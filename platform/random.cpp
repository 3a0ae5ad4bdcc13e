/*
 * Asks the kernel first and falls back to a mix of clock, stack address and process id.
 */
#include "platform/random.h"

#include <chrono>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

std::uint64_t random_word() {
    std::uint64_t word;
    // GRND_NONBLOCK makes the call fail at once rather than wait for an unready generator.
    if (getrandom(&word, sizeof word, GRND_NONBLOCK) == sizeof word) return word;
    auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return ticks * 0x9e3779b97f4a7c15ULL ^ reinterpret_cast<std::uintptr_t>(&word) ^
           static_cast<std::uint64_t>(getpid()) << 32;
}

} // namespace platform
