// The counted users of a questionnaire, held in the table's slots: linear
// probing, at most three quarters full, doubled before it would pass that.
//
// Why so: on a board whose users keep coming (bench/README.md) the main thread
// looks up the user of every visit's first line; a slot that points to a record
// costs two dependent misses, a slot that holds the ID one. Slots of 16 bytes
// hold IDs of up to 13 bytes (most of them on the bench's boards) and, for a
// longer one, 56 bits of its hash beside the address of its copy: a lookup of a
// user not counted yet is decided in the slot, and only a counted user's long ID
// is compared with its copy. The hash is keyed afresh for every run
// (text_hash.h), so no user can aim IDs at one run of slots.
//
// A set of one user keeps that user's slot in its own 16 bytes (std::bit_cast,
// told apart by the slot's length byte), so a questionnaire counted by one user,
// which is most of those a damaged file names, costs no table; the second user
// makes the table.
//
// Invariants: an ID is inserted once and never removed, so a probe ends at the
// first empty slot; slots start on 64-byte bounds (tally_storage), so a slot
// never straddles two cache lines; a table that grows gives its old slots back
// and works out the hashes of the IDs again (a slot keeps only part of it).
#include "engine/seen_users.h"

#include <bit>
#include <cstring>

#include "engine/tally_storage.h"
#include "engine/text_hash.h"

namespace {

// The table made for the second user holds three before it grows.
constexpr std::uint8_t first_capacity_shift = 2;

// Where a long ID's slot keeps the address of its copy, and the hash bits after it.
constexpr std::size_t hash_bits_at = sizeof(char*);
constexpr std::size_t hash_bytes = inline_user_id - hash_bits_at;

// The slot that the user-ID would fill; a long ID's copy is left to the caller.
SeenSlot slot_of(const char* user_id, std::size_t length, std::uint64_t hash) {
    SeenSlot slot{};
    if (length <= inline_user_id) {
        std::memcpy(slot.bytes, user_id, length);
    } else {
        std::uint64_t middle = hash >> 8;
        std::memcpy(slot.bytes + hash_bits_at, &middle, hash_bytes);
    }
    slot.stored_length = static_cast<std::uint8_t>(length + 1);
    slot.tag = static_cast<std::uint16_t>(hash >> 48);
    return slot;
}

bool is_long(const SeenSlot& slot) {
    return slot.stored_length > inline_user_id + 1;
}

// Whether the slot holds the ID whose slot_of is sought: all but a long ID's
// address compared, then the long ID itself.
bool holds(const SeenSlot& slot, const SeenSlot& sought, const char* user_id) {
    constexpr std::size_t compared = sizeof(SeenSlot) - hash_bits_at;
    if (!is_long(sought)) return std::memcmp(&slot, &sought, sizeof slot) == 0;
    return std::memcmp(slot.bytes + hash_bits_at, sought.bytes + hash_bits_at, compared) == 0 &&
           std::memcmp(seen_user_id(slot), user_id, sought.stored_length - 1U) == 0;
}

std::uint32_t capacity(const SeenUsers& users) {
    return std::uint32_t{1} << users.capacity_shift;
}

void place(SeenUsers& users, const SeenSlot& slot, std::uint64_t hash) {
    std::size_t mask = capacity(users) - 1;
    std::size_t i = hash & mask;
    while (users.slots[i].stored_length != 0) i = (i + 1) & mask;
    users.slots[i] = slot;
}

SeenUsers table_of(std::uint8_t shift, std::uint32_t size) {
    SeenUsers table{};
    table.capacity_shift = shift;
    table.size = size;
    table.slots = static_cast<SeenSlot*>(zeroed_storage(capacity(table) * sizeof(SeenSlot)));
    return table;
}

void place_again(SeenUsers& table, const SeenSlot& slot) {
    place(table, slot, exact_hash(seen_user_id(slot), slot.stored_length - 1U));
}

// The table for the second user, with the first in it; or twice the table.
void grow(SeenUsers& users) {
    if (users.one_user != 0) {
        SeenUsers table = table_of(first_capacity_shift, 1);
        place_again(table, std::bit_cast<SeenSlot>(users));
        users = table;
        return;
    }
    SeenUsers bigger = table_of(static_cast<std::uint8_t>(users.capacity_shift + 1), users.size);
    for (std::uint32_t i = 0; i < capacity(users); ++i)
        if (users.slots[i].stored_length != 0) place_again(bigger, users.slots[i]);
    release_storage(users.slots, capacity(users) * sizeof(SeenSlot));
    users = bigger;
}

} // namespace

const char* seen_user_id(const SeenSlot& slot) {
    if (!is_long(slot)) return slot.bytes;
    const char* copy;
    std::memcpy(&copy, slot.bytes, sizeof copy);
    return copy;
}

std::uint32_t seen_count(const SeenUsers& users) {
    if (users.one_user != 0) return 1;
    return users.size;
}

SeenSlots seen_slots(const SeenUsers& users) {
    if (users.one_user != 0) return {std::bit_cast<SeenSlot>(users), nullptr, 1};
    if (users.slots == nullptr) return {};
    return {{}, users.slots, capacity(users)};
}

bool seen_contains(const SeenUsers& users, const char* user_id, std::size_t length,
                   std::uint64_t hash) {
    const SeenSlot sought = slot_of(user_id, length, hash);
    if (users.one_user != 0) return holds(std::bit_cast<SeenSlot>(users), sought, user_id);
    if (users.slots == nullptr) return false;
    std::size_t mask = capacity(users) - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const SeenSlot& slot = users.slots[i];
        if (holds(slot, sought, user_id)) return true;
        if (slot.stored_length == 0) return false;
    }
}

void seen_insert(SeenUsers& users, const char* user_id, std::size_t length, std::uint64_t hash) {
    SeenSlot slot = slot_of(user_id, length, hash);
    if (length > inline_user_id) {
        const char* copy = stored_copy(user_id, length);
        std::memcpy(slot.bytes, &copy, sizeof copy);
    }
    if (users.one_user == 0 && users.slots == nullptr) {
        users = std::bit_cast<SeenUsers>(slot);
        return;
    }
    if (users.one_user != 0 || (users.size + 1) * 4 > capacity(users) * 3) grow(users);
    place(users, slot, hash);
    ++users.size;
}
