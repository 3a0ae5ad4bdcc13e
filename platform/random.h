// Unpredictable numbers from the operating system, for keys that users must not
// be able to guess (the keys of the hashes of texts they write).
#pragma once

#include <cstdint>

namespace platform {

// 64 random bits from the system's generator; where it cannot give them, bits
// from the clock and the process's addresses, which still differ from run to run.
std::uint64_t random_word();

} // namespace platform
