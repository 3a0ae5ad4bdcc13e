// Open-addressing hash tables of record pointers, keyed by the records' hashes:
// the tally model's questionnaires and answers are found through them. The
// pointer table keeps each record's whole hash in a slot of 16 bytes; the tagged
// table, for the tables that grow large (a question's answers), keeps the pointer
// and 16 bits of the hash in a slot of 8.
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

// Open-addressing hash table of record pointers in slots of 8 bytes: the record's
// address in the low 48 bits (user-space addresses fit in 47), the top 16 bits of
// its hash above them, 0 for an empty slot. A probe compares the 16 bits and looks
// at a record only when they are the sought ones. A table that grows asks the
// records for their hashes again (hash_of). All zero is an empty table; its slots
// are allocated on the first insert.
struct TaggedTable {
    std::uint64_t* slots;
    std::uint32_t capacity; // a power of two, or 0
    std::uint32_t size;
};

constexpr std::uint64_t tagged_address_mask = (std::uint64_t{1} << 48) - 1;

// The slot where a lookup of this hash begins, in a table with slots.
inline std::size_t first_probe(const TaggedTable& table, std::uint64_t hash) {
    return hash & (table.capacity - 1);
}

// The record of a slot. The slot packs its address with hash bits, so the address
// comes back from an integer, as it is meant to.
inline void* tagged_record(std::uint64_t slot) {
    return reinterpret_cast<void*>(slot & tagged_address_mask); // NOLINT(performance-no-int-to-ptr)
}

// The first record of this hash for which match(record) is true, or null.
template <typename Match>
void* table_find(const TaggedTable& table, std::uint64_t hash, Match match) {
    if (table.capacity == 0) return nullptr;
    const std::uint64_t tag = hash & ~tagged_address_mask;
    const std::size_t mask = table.capacity - 1;
    for (std::size_t i = first_probe(table, hash);; i = (i + 1) & mask) {
        const std::uint64_t slot = table.slots[i];
        if (slot == 0) return nullptr;
        if ((slot & ~tagged_address_mask) == tag && match(tagged_record(slot)))
            return tagged_record(slot);
    }
}

// The record of the first slot with the hash's 16 bits among the few where a
// lookup of it begins, or null: what a lookup will most likely look at, for a
// hint to fetch it ahead.
inline void* likely_record(const TaggedTable& table, std::uint64_t hash) {
    if (table.capacity == 0) return nullptr;
    const std::uint64_t tag = hash & ~tagged_address_mask;
    const std::size_t mask = table.capacity - 1;
    std::size_t i = first_probe(table, hash);
    for (int looked = 0; looked < 4 && table.slots[i] != 0; ++looked, i = (i + 1) & mask)
        if ((table.slots[i] & ~tagged_address_mask) == tag) return tagged_record(table.slots[i]);
    return nullptr;
}

// The record must not be in the table yet; hash_of gives the hash of any record
// in the table, for the moves of a grow.
void table_insert(TaggedTable& table, std::uint64_t hash, void* record,
                  std::uint64_t (*hash_of)(void* record));
