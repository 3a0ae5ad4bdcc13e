#include "platform/memory.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace platform {

void advise_huge_pages(void* start, std::size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    auto first = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t from = (first + huge_page - 1) & ~(huge_page - 1);
    std::uintptr_t to = (first + size) & ~(huge_page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}

} // namespace platform
