// The users already counted in one questionnaire: a set of user-IDs kept in the
// slots of an open-addressed table themselves, so that looking a user up, which
// the first line of every visit does, costs one cache line and no record behind
// a pointer for the most of IDs, which are short.
#pragma once

#include <cstddef>
#include <cstdint>

// A user-ID has at most 29 bytes (the "%29s" of a response line).
constexpr std::size_t longest_user_id = 29;
// The longest user-ID that its slot holds itself.
constexpr std::size_t inline_user_id = 13;

// One slot of 16 bytes: the user-ID's length plus one (0: the slot is empty) and
// the top 16 bits of its hash; before them an ID of at most inline_user_id bytes,
// zero after its bytes, or for a longer one the address of its stored copy and
// bits 8 to 47 of its hash. A probe compares the whole slot with the one the
// sought ID would fill, and looks at a stored copy only when all else is equal.
struct SeenSlot {
    char bytes[inline_user_id];
    std::uint8_t stored_length;
    std::uint16_t tag;
};
static_assert(sizeof(SeenSlot) == 16);

// The set: while it holds one user, that user's slot itself, else the table's
// slots, its count and the log2 of its capacity, with zero where a slot keeps
// stored_length (byte 13). All zero is an empty set. A questionnaire counted
// by one user (most of a damaged file's) so needs no table.
struct SeenUsers {
    SeenSlot* slots;
    std::uint32_t size;
    std::uint8_t capacity_shift;
    std::uint8_t one_user; // stored_length of the one user's slot, or 0
    std::uint16_t unused;
};
static_assert(sizeof(SeenUsers) == sizeof(SeenSlot));
static_assert(offsetof(SeenUsers, one_user) == offsetof(SeenSlot, stored_length));

// The number of users in the set.
std::uint32_t seen_count(const SeenUsers& users);

// The slots to look at for every user of the set (empty ones among them): the
// table's, or a copy of the one user's.
struct SeenSlots {
    SeenSlot one;
    const SeenSlot* table; // null: the one slot
    std::uint32_t count;
    const SeenSlot* begin() const { return table != nullptr ? table : &one; }
    const SeenSlot* end() const { return begin() + count; }
};
SeenSlots seen_slots(const SeenUsers& users);

// The user-ID that a slot in use holds; its length is stored_length - 1.
const char* seen_user_id(const SeenSlot& slot);

// Whether the user-ID (length bytes, at most longest_user_id; hash its
// exact_hash) is in the set.
bool seen_contains(const SeenUsers& users, const char* user_id, std::size_t length,
                   std::uint64_t hash);

// Adds the user-ID, which must not be in the set yet.
void seen_insert(SeenUsers& users, const char* user_id, std::size_t length, std::uint64_t hash);
