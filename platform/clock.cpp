// The local clock, or a fixed time that tests set.
#include "platform/clock.h"

#include <ctime>
#include <optional>

namespace platform {
namespace {

std::optional<LocalTime> fixed_time;

} // namespace

LocalTime local_time_now() {
    if (fixed_time) return *fixed_time;
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec > 59 ? 59 : parts.tm_sec};
}

void set_fixed_time(const LocalTime* time) {
    if (time) {
        fixed_time = *time;
    } else {
        fixed_time.reset();
    }
}

} // namespace platform
