// Memory for the tally model. Records (questionnaires, users, answer entries),
// their texts, and the tables and arrays of the indexes come from blocks that
// each thread takes for itself: a small first block (256 KiB), which is all that
// most runs need, then 2 MiB blocks on huge-page bounds. Nothing is released one
// by one: the model only grows. A table or array that grows gives its old memory
// back on the thread that grew it: up to a block's first size to a free list of
// that size, for the next one that grows to that size (the free lists of 4 KiB
// and more are also taken as storage blocks before fresh memory, so that a grown
// board does not hold the outgrown tables to the end); larger ones go back to
// the system. When a request does not fit in the rest of a block, that rest
// goes to the free lists too, not to waste.
//
// Why so: one malloc per record would cost more than the record itself, and on
// the bench machine the first touch of a 4 KiB page costs about 10 us (a 100 MB
// run took 7 700 page faults in small pages, about 650 with 2 MiB ones; see
// bench/README.md). Blocks and free lists per thread let the main thread (users,
// questionnaires, the questions' indexes) and the counting threads (answer
// entries and the tables inside the indexes) take memory without a lock.
//
// Memory comes zeroed. Fresh memory from the system is zero already: records
// taken from a fresh block are not cleared again (a board of a million
// questionnaires spent a fifth of its instructions clearing them); memory given
// back and reused is. Tables in huge pages are cleared all the same: writing
// them through at once maps them in huge pages, where a table first touched by
// a lookup's read gets the zero page and then small pages (the main thread of a
// board of 1 GB with few new users took half as long again).
//
// Invariants: memory comes zeroed, 8-byte aligned (64 for tables and arrays of a
// power-of-two size from 64 bytes on) and rounded up to 8 bytes, so
// that texts can be read a word at a time up to the word that holds their NUL;
// memory goes back only to the free list of its own size on the thread that took
// it; running out is the calling thread's failure (engine_reports): the error
// window on the main thread, std::bad_alloc on a counting thread.
#include "engine/tally_storage.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>

#include "engine/engine_reports.h"
#include "platform/memory.h"

void* allocate_or_error(std::size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) report_out_of_memory();
    return memory;
}

namespace {

void* huge_pages_or_error(std::size_t size) {
    void* memory = platform::allocate_huge_pages(size);
    if (memory == nullptr) report_out_of_memory();
    return memory;
}

// Memory too large for the storage blocks: in huge pages when it fills one at
// least (smaller ones would waste address space), else from malloc (below).
constexpr std::size_t huge_page_size = 2 << 20;

// On a cache line, as the tables in the storage blocks.
void* large_memory(std::size_t size) {
    void* memory = std::aligned_alloc(64, (size + 63) & ~std::size_t{63});
    if (memory == nullptr) report_out_of_memory();
    return memory;
}

// Tables and arrays (powers of two from a cache line on) start on a cache line,
// so that a slot of a power-of-two size never straddles two. Smaller memory is
// not padded: texts of 16 and 32 bytes are as common as the smallest tables.
constexpr std::size_t cache_line = 64;

// Records, texts and small tables come from large blocks: records are never
// released, and one malloc per record would cost more than the record itself.
// A thread's first block is small, which is all that most runs need; the later
// ones lie on huge-page bounds, so that they fill with few page faults.
constexpr std::size_t storage_block_size = huge_page_size;
constexpr std::size_t first_block_size = storage_block_size / 8;
// Each thread that adds records has blocks of its own.
thread_local char* storage_next;
thread_local std::size_t storage_left;
thread_local bool first_block_made;
// Whether the rest of the block is all zero, as fresh memory from the system is:
// memory taken from it then needs no clearing.
thread_local bool block_zeroed;

bool from_storage_blocks(std::size_t size) {
    return size <= first_block_size;
}

// Free lists, by size, of memory given back for the next request of that size: a
// table or array that grew leaves its old memory to the next one that grows
// (fresh memory is slow to touch). Sizes are powers of two from 16 bytes on
// (the first tables and arrays are that small).
constexpr int smallest_reused_shift = 4;
constexpr int reused_sizes = 15; // up to first_block_size
thread_local void* free_lists[reused_sizes];
thread_local std::size_t given;

// Outgrown tables of 4 KiB and more are filled with records and texts before
// fresh memory is touched: tables of one size are often all outgrown in a few
// steps, and the free list would then hold the old memory of every one of
// them to the end of the run (a tenth of the tally's memory at a growing board
// of 1 GB, most of it in lists of 4 to 32 KiB).
constexpr int spare_shift = 12;

// Memory given back with space for size bytes on a cache line, from the largest
// free lists, as the storage block; false when there is none.
bool reuse_as_block(std::size_t size) {
    for (int shift = smallest_reused_shift + reused_sizes - 1; shift >= spare_shift; --shift) {
        std::size_t bytes = std::size_t{1} << shift;
        void*& list = free_lists[shift - smallest_reused_shift];
        if (list == nullptr || bytes < size + 64) continue;
        void* memory = list;
        std::memcpy(&list, memory, sizeof(void*));
        storage_next = static_cast<char*>(memory);
        storage_left = bytes;
        block_zeroed = false;
        return true;
    }
    return false;
}

// The rest of a block that a request does not fit in goes to the free lists in
// pieces of powers of two, largest first from a cache line on, so that later
// tables (and, from the smallest spare size on, records) fill it.
void give_back_rest() {
    std::size_t skip =
        (cache_line - reinterpret_cast<std::uintptr_t>(storage_next)) & (cache_line - 1);
    if (skip >= storage_left) return;
    char* rest = storage_next + skip;
    std::size_t left = std::min(storage_left - skip, first_block_size);
    storage_left = 0;
    for (std::size_t piece = first_block_size; piece >= (std::size_t{1} << smallest_reused_shift);
         piece /= 2) {
        if (left < piece) continue;
        release_storage(rest, piece);
        rest += piece;
        left -= piece;
    }
}

// A block with space for size bytes at least on a cache line: memory given back
// when some is large enough, else a fresh one.
void start_storage_block(std::size_t size) {
    give_back_rest();
    if (reuse_as_block(size)) return;
    block_zeroed = true;
    if (!first_block_made) {
        first_block_made = true;
        storage_next = static_cast<char*>(std::calloc(1, first_block_size));
        if (storage_next == nullptr) report_out_of_memory();
        storage_left = first_block_size;
        return;
    }
    storage_next = static_cast<char*>(huge_pages_or_error(storage_block_size));
    storage_left = storage_block_size;
}

// A plain test: std::has_single_bit becomes a library call without a
// population-count instruction, and every allocation asks.
bool is_power_of_two(std::size_t size) {
    return size != 0 && (size & (size - 1)) == 0;
}

// The index of free_lists for memory of this size, or -1.
int reuse_index(std::size_t size) {
    if (!is_power_of_two(size) || size < (std::size_t{1} << smallest_reused_shift) ||
        !from_storage_blocks(size))
        return -1;
    return std::countr_zero(size) - smallest_reused_shift;
}

// The bytes to skip before memory of this size in the current block.
std::size_t padding_for(std::size_t size) {
    if (!is_power_of_two(size) || size < cache_line) return 0;
    return (cache_line - reinterpret_cast<std::uintptr_t>(storage_next)) & (cache_line - 1);
}

void* take_from_block(std::size_t size) {
    while (size + padding_for(size) > storage_left) start_storage_block(size);
    std::size_t padding = padding_for(size);
    char* memory = storage_next + padding;
    storage_next += padding + size;
    storage_left -= padding + size;
    return memory;
}

} // namespace

void* zeroed_storage(std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    given += size;
    void* memory;
    int reuse = reuse_index(size);
    if (size >= huge_page_size) {
        memory = huge_pages_or_error(size);
    } else if (!from_storage_blocks(size)) {
        memory = large_memory(size);
    } else if (reuse >= 0 && free_lists[reuse] != nullptr) {
        memory = free_lists[reuse];
        std::memcpy(&free_lists[reuse], memory, sizeof(void*));
    } else {
        memory = take_from_block(size);
        if (block_zeroed) return memory;
    }
    return std::memset(memory, 0, size);
}

std::size_t storage_given() {
    return given;
}

void release_storage(void* memory, std::size_t size) {
    size = (size + 7) & ~std::size_t{7};
    int reuse = reuse_index(size);
    if (size >= huge_page_size) {
        platform::release_huge_pages(memory, size);
    } else if (!from_storage_blocks(size)) {
        std::free(memory); // from large_memory: aligned_alloc below 2 MiB
    } else if (reuse >= 0) {
        std::memcpy(memory, &free_lists[reuse], sizeof(void*));
        free_lists[reuse] = memory;
    }
}

char* stored_copy(const char* text, std::size_t length) {
    char* copy = static_cast<char*>(zeroed_storage(length + 1));
    std::memcpy(copy, text, length);
    return copy;
}

void reset_tally_storage() {
    std::fill(std::begin(free_lists), std::end(free_lists), nullptr);
    storage_next = nullptr;
    storage_left = 0;
    first_block_made = false;
    block_zeroed = false;
}
