// An open-addressing hash table of record pointers with linear probing, at most
// three quarters full and doubled before it would pass that. Each slot holds the
// record's hash beside the pointer, so a probe compares hashes and looks at a
// record only when its hash is the one sought.
//
// Why so: every line looks up its user, and every counted answer its entry; a
// probe that finds the hash in the slot costs one cache line, where a list or a
// tree would chase pointers. The hashes are the callers' (text_hash.h), keyed
// afresh for every run, so that no user can aim answers at one chain of slots.
//
// Invariants: the capacity is 0 or a power of two; a record is inserted once and
// never removed (the model only grows), so a probe ends at the first empty slot;
// a table that grows gives its old slots back to the tally storage.
#include "engine/pointer_table.h"

#include <cstdlib>

#include "engine/tally_storage.h"

namespace {

void table_place(PointerTable& table, std::uint64_t hash, void* record) {
    std::size_t mask = table.capacity - 1;
    std::size_t i = first_probe(table, hash);
    while (table.slots[i].record != nullptr) i = (i + 1) & mask;
    table.slots[i] = {hash, record};
}

// The smaller table's memory is given back for the next table that grows to its size.
void table_grow(PointerTable& table) {
    PointerTable bigger{};
    // Two slots hold one record: many questions of a damaged file have one answer.
    bigger.capacity = table.capacity == 0 ? 2 : table.capacity * 2;
    bigger.slots = static_cast<PointerTable::Slot*>(
        zeroed_storage(bigger.capacity * sizeof(PointerTable::Slot)));
    for (std::size_t i = 0; i < table.capacity; ++i)
        if (table.slots[i].record != nullptr)
            table_place(bigger, table.slots[i].hash, table.slots[i].record);
    release_storage(table.slots, table.capacity * sizeof(PointerTable::Slot));
    bigger.size = table.size;
    table = bigger;
}

void tagged_place(TaggedTable& table, std::uint64_t hash, std::uintptr_t address) {
    std::size_t mask = table.capacity - 1;
    std::size_t i = first_probe(table, hash);
    while (table.slots[i] != 0) i = (i + 1) & mask;
    table.slots[i] = (hash & ~tagged_address_mask) | address;
}

// The records' hashes are asked for again, their memory fetched some slots ahead
// so that the misses of a large table's move overlap.
void tagged_grow(TaggedTable& table, std::uint64_t (*hash_of)(void* record)) {
    constexpr std::size_t ahead = 8;
    TaggedTable bigger{};
    bigger.capacity = table.capacity == 0 ? 2 : table.capacity * 2;
    bigger.slots =
        static_cast<std::uint64_t*>(zeroed_storage(bigger.capacity * sizeof(std::uint64_t)));
    for (std::size_t i = 0; i < table.capacity; ++i) {
        if (i + ahead < table.capacity) __builtin_prefetch(tagged_record(table.slots[i + ahead]));
        if (std::uint64_t slot = table.slots[i])
            tagged_place(bigger, hash_of(tagged_record(slot)), slot & tagged_address_mask);
    }
    release_storage(table.slots, table.capacity * sizeof(std::uint64_t));
    bigger.size = table.size;
    table = bigger;
}

} // namespace

void table_insert(TaggedTable& table, std::uint64_t hash, void* record,
                  std::uint64_t (*hash_of)(void* record)) {
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    // A record beyond 48 bits of address would be lost: no supported system
    // gives user space such memory unless asked.
    if (address == 0 || (address & ~tagged_address_mask) != 0) std::abort();
    if ((table.size + 1) * 4 > table.capacity * 3) tagged_grow(table, hash_of);
    tagged_place(table, hash, address);
    ++table.size;
}

void table_insert(PointerTable& table, std::uint64_t hash, void* record) {
    if ((table.size + 1) * 4 > table.capacity * 3) table_grow(table);
    table_place(table, hash, record);
    ++table.size;
}
