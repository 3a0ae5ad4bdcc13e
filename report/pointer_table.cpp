/*
 * A hash table with linear probing that stores each hash beside its record, so growing never has
 * to look into the records. Inserting does not search for an equal entry first.
 */
#include "report/pointer_table.h"

#include "report/tally_storage.h"

namespace {

void table_place(PointerTable& table, std::uint64_t hash, void* record) {
    // Works as a mask because capacities are 16 doubled; the probe ends only if a slot is free.
    std::size_t mask = table.capacity - 1;
    std::size_t i = hash & mask;
    while (table.slots[i].record != nullptr) i = (i + 1) & mask;
    table.slots[i] = {hash, record};
}

// The smaller table's room is given back for the next table that grows to its size.
void table_grow(PointerTable& table) {
    PointerTable bigger{};
    bigger.capacity = table.capacity == 0 ? 16 : table.capacity * 2;
    bigger.slots = static_cast<PointerTable::Slot*>(
        zeroed_storage(bigger.capacity * sizeof(PointerTable::Slot)));
    for (std::size_t i = 0; i < table.capacity; ++i)
        if (table.slots[i].record != nullptr)
            table_place(bigger, table.slots[i].hash, table.slots[i].record);
    release_storage(table.slots, table.capacity * sizeof(PointerTable::Slot));
    bigger.size = table.size;
    table = bigger;
}

} // namespace

void table_insert(PointerTable& table, std::uint64_t hash, void* record) {
    // Keeps a quarter free: the 13th record grows 16 slots (52 > 48).
    if ((table.size + 1) * 4 > table.capacity * 3) table_grow(table);
    table_place(table, hash, record);
    ++table.size;
}
