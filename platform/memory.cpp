#include "platform/memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

std::size_t whole_pages(std::size_t size) {
    return size == 0 ? huge_page : (size + huge_page - 1) / huge_page * huge_page;
}

} // namespace

void* allocate_huge_pages(std::size_t size) {
    // Maps one huge page more than needed and unmaps what lies before and after
    // the first 2 MiB bound.
    std::size_t rounded = whole_pages(size);
    void* mapped = ::mmap(nullptr, rounded + huge_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Pointer arithmetic on the mapping itself, so that the compiler keeps its
    // provenance: only the distance to the next bound is worked out as a number.
    char* base = static_cast<char*>(mapped);
    auto first = reinterpret_cast<std::uintptr_t>(mapped);
    std::size_t lead = ((first + huge_page - 1) & ~(huge_page - 1)) - first;
    if (lead > 0) ::munmap(base, lead);
    std::size_t tail = huge_page - lead;
    if (tail > 0) ::munmap(base + lead + rounded, tail);
    void* space = base + lead;
#if defined(MADV_HUGEPAGE)
    ::madvise(space, rounded, MADV_HUGEPAGE);
#endif
    return space;
}

void release_huge_pages(void* space, std::size_t size) {
    if (space != nullptr) ::munmap(space, whole_pages(size));
}

} // namespace platform
