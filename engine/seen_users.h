// The users already counted in one questionnaire: a set of user-IDs kept in the
// slots of an open-addressed table themselves, so that looking a user up, which
// the first line of every visit does, costs one cache line and no record behind
// a pointer.
#pragma once

#include <cstddef>
#include <cstdint>

// A user-ID has at most 29 bytes (the "%29s" of a response line).
constexpr std::size_t longest_user_id = 29;

// One slot: the user-ID, zero after its bytes, its length plus one (0: the slot
// is empty) and 16 bits of its hash. 32 bytes: a probe compares the whole slot
// with the one the sought ID would fill.
struct SeenSlot {
    char user_id[longest_user_id];
    std::uint8_t stored_length;
    std::uint16_t tag;
};
static_assert(sizeof(SeenSlot) == 32);

// All zero is an empty set; its slots are allocated on the first insert.
struct SeenUsers {
    SeenSlot* slots;
    std::uint32_t capacity; // a power of two, or 0
    std::uint32_t size;
};

// Whether the user-ID (length bytes, at most longest_user_id; hash its
// exact_hash) is in the set.
bool seen_contains(const SeenUsers& users, const char* user_id, std::size_t length,
                   std::uint64_t hash);

// Adds the user-ID, which must not be in the set yet.
void seen_insert(SeenUsers& users, const char* user_id, std::size_t length, std::uint64_t hash);
