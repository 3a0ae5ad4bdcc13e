#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
}

void advise_huge_pages(void* start, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    auto first = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t from = (first + huge_page - 1) & ~(huge_page - 1);
    std::uintptr_t to = (first + size) & ~(huge_page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

void* allocate_huge_pages(std::size_t size) {
    std::size_t rounded = (size + huge_page - 1) / huge_page * huge_page;
    void* memory = std::aligned_alloc(huge_page, rounded == 0 ? huge_page : rounded);
    if (memory != nullptr) advise_huge_pages(memory, rounded);
    return memory;
}

} // namespace platform
