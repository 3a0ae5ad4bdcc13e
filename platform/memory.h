// Advice to the system on how memory is used.
#pragma once

#include <cstddef>

namespace platform {

// Asks for the whole 2 MiB pages inside [start, start + size) to be backed by
// huge pages where the system offers them: one page fault instead of 512 for
// memory that is filled record by record. Nothing changes where it does not.
void advise_huge_pages(void* start, std::size_t size);

// Room of at least size bytes in whole 2 MiB pages, advised as above, for large
// buffers that are filled soon after; released with std::free. Null when there
// is no memory.
void* allocate_huge_pages(std::size_t size);

} // namespace platform
