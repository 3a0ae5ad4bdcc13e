// Dates and times packed as in FAT directory entries, and their fixed-width texts.
#include "support/date_time.h"

#include "platform/clock.h"

#include <cstdio>

namespace {

const char* const month_names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Each buffer holds its fixed-width text and the final NUL: 9 + 1 and 8 + 1. Being separate, one
// date and one time can be used in the same call, but not two dates.
char date_buffer[10];
char time_buffer[9];

int clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

} // namespace

std::uint16_t packed_date_today() {
    platform::LocalTime now = platform::local_time_now();
    // The year has seven bits, so it is held to 0..127 from 1980. 15 March 2024 packs as 44 * 512
    // + 3 * 32 + 15 = 22639.
    int year = clamp(now.year, 1980, 1980 + 127) - 1980;
    return static_cast<std::uint16_t>(year * 512 + now.month * 32 + now.day);
}

std::uint16_t packed_time_now() {
    platform::LocalTime now = platform::local_time_now();
    // Five bits are left for the seconds, hence the halving: 31 is stored as 15 and reads back as
    // 30.
    return static_cast<std::uint16_t>(now.hour * 2048 + now.minute * 32 + now.second / 2);
}

const char* date_text(std::uint16_t packed_date) {
    int month = (packed_date >> 5) & 0x0F;
    // Four bits can also hold 0 and 13 to 15, which would index outside the table.
    const char* month_name = (month >= 1 && month <= 12) ? month_names[month - 1] : "???";
    int year = (((packed_date >> 9) & 0x7F) + 1980) % 100;
    (void)std::snprintf(date_buffer, sizeof date_buffer, "%02d-%s-%02d", packed_date & 0x1F,
                        month_name, year);
    return date_buffer;
}

const char* time_text(std::uint16_t packed_time) {
    (void)std::snprintf(time_buffer, sizeof time_buffer, "%02d:%02d:%02d",
                        (packed_time >> 11) & 0x1F, (packed_time >> 5) & 0x3F,
                        (packed_time & 0x1F) * 2);
    return time_buffer;
}
