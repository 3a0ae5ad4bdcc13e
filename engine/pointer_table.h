// An open-addressing hash table of record pointers, keyed by the records' hashes:
// the tally model's questionnaires, users and answers are found through it.
#pragma once

#include <cstddef>
#include <cstdint>

// Open-addressing hash table of record pointers with their hashes. All zero is an
// empty table; its slots are allocated on the first insert.
struct PointerTable {
    struct Slot {
        std::uint64_t hash;
        void* record;
    };
    Slot* slots;
    std::size_t capacity; // a power of two, or 0
    std::size_t size;
};

// The slot where a lookup of this hash begins, in a table with slots.
inline std::size_t first_probe(const PointerTable& table, std::uint64_t hash) {
    return hash & (table.capacity - 1);
}

// The first record of this hash for which match(record) is true, or null.
template <typename Match>
void* table_find(const PointerTable& table, std::uint64_t hash, Match match) {
    if (table.capacity == 0) return nullptr;
    std::size_t mask = table.capacity - 1;
    for (std::size_t i = first_probe(table, hash);; i = (i + 1) & mask) {
        const PointerTable::Slot& slot = table.slots[i];
        if (slot.record == nullptr) return nullptr;
        if (slot.hash == hash && match(slot.record)) return slot.record;
    }
}

// The record must not be in the table yet.
void table_insert(PointerTable& table, std::uint64_t hash, void* record);
