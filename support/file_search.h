// The file-existence test.
#pragma once

#include <cstdint>

// The find data area that a search fills; nothing in this program reads it.
struct FindRecord {
    std::uint8_t data[43];
};

// 1 when a file matching the name (wildcards ? and *) exists, 0 otherwise. The
// attribute mask 0 matches ordinary files only.
int fnd1st(FindRecord& record, const char* name, std::uint8_t attribute_mask);
