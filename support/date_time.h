// Dates and times packed as in FAT directory entries, and their texts.
#pragma once

#include <cstdint>

std::uint16_t packed_date_today();
std::uint16_t packed_time_now();

// "DD-MON-YY"; valid until the next call.
const char* date_text(std::uint16_t packed_date);

// "HH:MM:SS" (even seconds); valid until the next call.
const char* time_text(std::uint16_t packed_time);
