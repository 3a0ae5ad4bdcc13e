// Memory in huge pages: on virtual machines a page fault can cost some
// microseconds, and memory that is filled record by record then takes one fault
// per 2 MiB instead of one per 4 KiB.
#pragma once

#include <cstddef>

namespace platform {

// Space of at least size bytes on 2 MiB bounds, in whole 2 MiB pages, which the
// system is asked to back by huge pages where it offers them; it takes no more
// address space than that. Zero-filled; null when there is no memory.
void* allocate_huge_pages(std::size_t size);

// Gives back a space of allocate_huge_pages with the size it was asked for.
void release_huge_pages(void* space, std::size_t size);

} // namespace platform
