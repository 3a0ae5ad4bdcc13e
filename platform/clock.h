// The local date and time of day.
#pragma once

namespace platform {

struct LocalTime {
    int year;   // e.g. 2026
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;   // 0 to 23
    int minute; // 0 to 59
    int second; // 0 to 59
};

LocalTime local_time_now();

// Makes local_time_now return this time until cleared with nullptr (tests).
void set_fixed_time(const LocalTime* time);

} // namespace platform
