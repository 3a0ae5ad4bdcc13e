// The counted users of a questionnaire, held in the table's slots: linear
// probing, at most three quarters full, doubled before it would pass that.
//
// Why so: on a board whose users keep coming (bench/README.md) the main thread
// looks up the user of every visit's first line; a slot that points to a record
// costs two dependent misses, a slot that holds the ID one. The hash is keyed
// afresh for every run (text_hash.h), so no user can aim IDs at one run of slots.
//
// Invariants: an ID is inserted once and never removed, so a probe ends at the
// first empty slot; slots start on 64-byte bounds (tally_storage), so a slot
// never straddles two cache lines; a table that grows gives its old slots back
// and works out the hashes of the IDs again (a slot keeps only 16 bits of it).
#include "engine/seen_users.h"

#include <cstring>

#include "engine/tally_storage.h"
#include "engine/text_hash.h"

namespace {

// Two slots hold one user: most questionnaires of a damaged file have one.
constexpr std::uint32_t first_capacity = 2;

// The slot that the user-ID fills.
SeenSlot slot_of(const char* user_id, std::size_t length, std::uint64_t hash) {
    SeenSlot slot{};
    std::memcpy(slot.user_id, user_id, length);
    slot.stored_length = static_cast<std::uint8_t>(length + 1);
    slot.tag = static_cast<std::uint16_t>(hash >> 48);
    return slot;
}

void place(SeenUsers& users, const SeenSlot& slot, std::uint64_t hash) {
    std::size_t mask = users.capacity - 1;
    std::size_t i = hash & mask;
    while (users.slots[i].stored_length != 0) i = (i + 1) & mask;
    users.slots[i] = slot;
}

void grow(SeenUsers& users) {
    SeenUsers bigger{};
    bigger.capacity = users.capacity == 0 ? first_capacity : users.capacity * 2;
    bigger.slots = static_cast<SeenSlot*>(zeroed_storage(bigger.capacity * sizeof(SeenSlot)));
    for (std::uint32_t i = 0; i < users.capacity; ++i) {
        const SeenSlot& slot = users.slots[i];
        if (slot.stored_length != 0)
            place(bigger, slot, exact_hash(slot.user_id, slot.stored_length - 1U));
    }
    release_storage(users.slots, users.capacity * sizeof(SeenSlot));
    bigger.size = users.size;
    users = bigger;
}

} // namespace

bool seen_contains(const SeenUsers& users, const char* user_id, std::size_t length,
                   std::uint64_t hash) {
    if (users.capacity == 0) return false;
    const SeenSlot sought = slot_of(user_id, length, hash);
    std::size_t mask = users.capacity - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const SeenSlot& slot = users.slots[i];
        if (std::memcmp(&slot, &sought, sizeof slot) == 0) return true;
        if (slot.stored_length == 0) return false;
    }
}

void seen_insert(SeenUsers& users, const char* user_id, std::size_t length, std::uint64_t hash) {
    if ((users.size + 1) * 4 > users.capacity * 3) grow(users);
    place(users, slot_of(user_id, length, hash), hash);
    ++users.size;
}
