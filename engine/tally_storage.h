// Memory for the tally model: records, texts, tables and arrays from large blocks
// that each thread takes for itself, with a free list per size for the memory that
// growing tables and arrays give back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Memory for the tally model; exhaustion is the calling thread's failure
// (report_out_of_memory).
void* allocate_or_error(std::size_t size);

// Zeroed memory from the calling thread's storage blocks (memory too large for
// them comes from the system), 8-byte aligned, and a size rounded up to 8.
void* zeroed_storage(std::size_t size);
// The bytes zeroed_storage has given on the calling thread, none taken back for
// what was given back (tests: what a model costs).
std::size_t storage_given();
// Gives back what zeroed_storage gave for size bytes: large memory goes back to
// the system, a small one to the free list of its size (or, of another size,
// stays unused); the free lists of 4 KiB and more become storage blocks when
// the calling thread's block is full.
void release_storage(void* memory, std::size_t size);
// A copy of length bytes and a NUL, zero up to the next multiple of 8.
char* stored_copy(const char* text, std::size_t length);

// Space for one more item in an array that doubles when full; it lives in the
// storage blocks as the tables do.
// Item may be a pointer type (arrays of entry pointers), as sizeof(Item) intends.
// NOLINTBEGIN(bugprone-sizeof-expression)
template <typename Item>
void make_space(Item*& items, std::uint32_t count, std::uint32_t& capacity) {
    if (count < capacity) return;
    std::uint32_t bigger = capacity == 0 ? 2 : capacity * 2;
    auto grown = static_cast<Item*>(zeroed_storage(bigger * sizeof(Item)));
    if (count > 0) std::memcpy(grown, items, count * sizeof(Item));
    release_storage(items, capacity * sizeof(Item));
    items = grown;
    capacity = bigger;
}
// NOLINTEND(bugprone-sizeof-expression)

// Forgets the calling thread's blocks and free lists (the memory is the caller's
// to release).
void reset_tally_storage();
