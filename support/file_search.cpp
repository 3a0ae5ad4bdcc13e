// The file-existence test.
#include "support/file_search.h"

#include "platform/files.h"

#include <cstring>

// The program searches with the mask 0 only: ordinary files, which is what the
// platform's search finds (no directories, no hidden files).
int fnd1st(FindRecord& record, const char* name, std::uint8_t /*attribute_mask*/) {
    std::memset(record.data, 0, sizeof record.data);
    return platform::regular_file_matches(name) ? 1 : 0;
}
