// Allocation that ends the program through the out-of-memory report instead of
// returning without memory.
#include "support/allocation.h"

#include "support/fatal_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void* alloc_or_die(std::size_t size) {
    // A request for nothing gets no block, as the original allocator gave none.
    void* block = size == 0 ? nullptr : std::malloc(size);
    if (!block) out_of_memory();
    return block;
}

void* alloc_zeroed(std::size_t size) {
    void* block = alloc_or_die(size);
    std::memset(block, 0, size);
    return block;
}

char* dup_string(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(alloc_or_die(size));
    std::memcpy(copy, text, size);
    return copy;
}

void* resize_block(void* old_block, std::size_t old_size, std::size_t new_size) {
    void* block = alloc_or_die(new_size);
    if (old_block) {
        std::memcpy(block, old_block, std::min(old_size, new_size));
        std::free(old_block);
    }
    return block;
}
