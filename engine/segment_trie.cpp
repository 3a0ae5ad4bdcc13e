#include "engine/segment_trie.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "engine/tally_storage.h"
#include "engine/text_hash.h"

namespace {

constexpr std::uint32_t largest_modulus = 64;

std::uint64_t all_residues(std::uint32_t modulus) {
    return modulus == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << modulus) - 1;
}

// x % m without a division, from m's 64-bit reciprocal (exact for every x below
// 2^32): covers take one remainder for each place and each modulus, and a
// division costs tens of cycles.
struct Modulus {
    std::uint64_t reciprocal;
    std::uint32_t value;
};

constexpr auto modulus_table = [] {
    std::array<Modulus, largest_modulus + 1> table{};
    for (std::uint32_t m = 1; m <= largest_modulus; ++m) table[m] = {~std::uint64_t{0} / m + 1, m};
    return table;
}();

std::uint64_t remainder_of(std::uint64_t x, const Modulus& modulus) {
    if (x > UINT32_MAX) return x % modulus.value;
    std::uint64_t low = modulus.reciprocal * x;
    return static_cast<std::uint64_t>((static_cast<__uint128_t>(low) * modulus.value) >> 64);
}

// A child's key: its parent's first pattern and depth (which tell the parent from
// every other node), the distance (below 256) and the character; the top bit
// keeps it from 0, the key of an empty slot.
std::uint64_t child_key(const TrieNode& parent, std::size_t depth, std::uint32_t distance,
                        unsigned char character) {
    return std::uint64_t{1} << 63 | static_cast<std::uint64_t>(character) << 48 |
           static_cast<std::uint64_t>(distance) << 40 | static_cast<std::uint64_t>(depth) << 32 |
           parent.first_number;
}

// The slot of the key in the table: its node, or the empty slot where it would go.
TrieNode* slot_of(const TrieNodeTable& table, std::uint64_t key) {
    std::size_t mask = table.capacity - 1;
    for (std::size_t i = word_hash(key) & mask;; i = (i + 1) & mask)
        if (table.slots[i].key == key || table.slots[i].key == 0) return &table.slots[i];
}

// The child of the parent (at depth) at distance with character, or null.
const TrieNode* find_child(const SegmentTrie& trie, const TrieNode& parent, std::size_t depth,
                           std::uint32_t distance, unsigned char character) {
    if (trie.nodes.capacity == 0) return nullptr;
    const TrieNode* slot = slot_of(trie.nodes, child_key(parent, depth, distance, character));
    return slot->key == 0 ? nullptr : slot;
}

// The table twice as large (or the first); its old slots go back to the storage.
void grow_nodes(TrieNodeTable& table) {
    TrieNodeTable bigger{};
    bigger.capacity = table.capacity == 0 ? 64 : table.capacity * 2;
    bigger.slots = static_cast<TrieNode*>(zeroed_storage(bigger.capacity * sizeof(TrieNode)));
    for (std::size_t i = 0; i < table.capacity; ++i)
        if (table.slots[i].key != 0) *slot_of(bigger, table.slots[i].key) = table.slots[i];
    release_storage(table.slots, table.capacity * sizeof(TrieNode));
    bigger.size = table.size;
    table = bigger;
}

// The parent's child for the literal, made when missing. The parent is marked
// first: the table may grow and move it.
TrieNode* child_for(SegmentTrie& trie, TrieNode* parent, std::size_t depth,
                    const SegmentLiteral& literal, std::uint64_t full_moduli,
                    std::uint32_t number) {
    std::uint64_t key = child_key(*parent, depth, literal.distance, literal.character);
    if (trie.nodes.capacity != 0) {
        TrieNode* slot = slot_of(trie.nodes, key);
        if (slot->key != 0) {
            slot->full_moduli &= full_moduli;
            return slot;
        }
    }
    if (parent->children == nullptr)
        parent->children = static_cast<TrieChildren*>(zeroed_storage(sizeof(TrieChildren)));
    parent->children->distances[literal.distance / 64] |= std::uint64_t{1}
                                                          << (literal.distance % 64);
    parent->children->characters |= std::uint64_t{1} << (literal.character % 64);
    if ((trie.nodes.size + 1) * 4 > trie.nodes.capacity * 3) grow_nodes(trie.nodes);
    TrieNode* child = slot_of(trie.nodes, key);
    *child = {key, full_moduli, nullptr, number, 0};
    ++trie.nodes.size;
    return child;
}

} // namespace

std::uint64_t residue_cover(const std::uint32_t* distances, std::size_t count) {
    std::uint64_t covered = 0;
    for (std::uint32_t modulus = 2; modulus <= largest_modulus && modulus <= count; ++modulus) {
        std::uint64_t residues = 0;
        std::uint64_t all = all_residues(modulus);
        for (std::size_t i = 0; i < count && residues != all; ++i)
            residues |= std::uint64_t{1} << remainder_of(distances[i], modulus_table[modulus]);
        if (residues == all) covered |= std::uint64_t{1} << (modulus - 2);
    }
    return covered;
}

void trie_insert(SegmentTrie& trie, const SegmentLiteral* literals, std::size_t count,
                 std::uint64_t full_moduli, std::uint32_t number) {
    TrieNode* node = &trie.root;
    for (std::size_t k = 0; k < count && k < trie_depth; ++k) {
        if (literals[k].distance > farthest_trie_distance) break;
        node = child_for(trie, node, k, literals[k], full_moduli, number);
    }
    while (trie.link_capacity <= number)
        make_space(trie.links, trie.link_capacity, trie.link_capacity);
    if (node->first_item == 0) {
        node->first_item = number + 1;
    } else {
        TrieItemLinks& first = trie.links[node->first_item - 1];
        trie.links[first.last - 1].next = number + 1;
    }
    trie.links[node->first_item - 1].last = number + 1;
}

namespace {

// One answer's walk: the sets of places at each depth, and what is known of the
// residues of the character that begins the segments being walked.
struct Walker {
    const SegmentTrie& trie;
    TrieWalk& walk;
    std::size_t words;
    std::vector<std::uint64_t>& sets;        // (trie_depth + 2) x words
    std::uint64_t characters[4];             // a bit for each character of the answer
    const std::vector<std::uint32_t>& plain; // where the answer has neither '*' nor '@'
    const std::uint64_t* plain_places;       // the same as a set of places
    const std::uint64_t* first_places;       // of the segments' first character
    std::uint64_t known_moduli;
    std::uint64_t full_moduli;
};

const std::uint64_t* places_of(const AnswerPositions& answer, unsigned char c) {
    std::uint16_t row = answer.row_of[c];
    return row == 0 ? nullptr : answer.rows.data() + row * answer.words;
}

// The 64 bits of the set from place offset on.
std::uint64_t bits_from(const std::uint64_t* set, std::size_t words, std::size_t offset) {
    std::size_t i = offset / 64;
    unsigned shift = offset % 64;
    if (i >= words) return 0;
    std::uint64_t word = set[i] >> shift;
    if (shift != 0 && i + 1 < words) word |= set[i + 1] << (64 - shift);
    return word;
}

// to = from & (places >> shift); false when nothing is left.
bool shift_in(std::uint64_t* to, const std::uint64_t* from, const std::uint64_t* places,
              std::size_t words, std::size_t shift) {
    std::uint64_t left = 0;
    for (std::size_t i = 0; i < words; ++i) {
        to[i] = from[i] & bits_from(places, words, 64 * i + shift);
        left |= to[i];
    }
    return left != 0;
}

// True when the first character of the walked segments is on every residue of
// each modulus of moduli, among the answer's places.
bool residues_allow(Walker& walker, std::uint64_t moduli) {
    for (std::uint64_t unknown = moduli & ~walker.known_moduli; unknown != 0;
         unknown &= unknown - 1) {
        auto modulus = static_cast<std::uint32_t>(std::countr_zero(unknown)) + 2;
        std::uint64_t residues = 0;
        std::uint64_t all = all_residues(modulus);
        for (std::size_t i = 0; i < walker.words && residues != all; ++i)
            for (std::uint64_t bits = walker.first_places[i]; bits != 0; bits &= bits - 1)
                residues |= std::uint64_t{1} << remainder_of(64 * i + std::countr_zero(bits),
                                                             modulus_table[modulus]);
        walker.known_moduli |= std::uint64_t{1} << (modulus - 2);
        if (residues == all)
            walker.full_moduli |= std::uint64_t{1} << (modulus - 2);
        else
            return false;
    }
    return (moduli & ~walker.full_moduli) == 0;
}

std::size_t population(const std::uint64_t* set, std::size_t words) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < words; ++i)
        count += static_cast<std::size_t>(std::popcount(set[i]));
    return count;
}

// The characters that lie distance places after the places of the set (a bit for
// each of 256).
void characters_after(const Walker& walker, const std::uint64_t* set, std::size_t distance,
                      std::uint64_t* characters) {
    const AnswerPositions& answer = walker.walk.answer;
    for (std::size_t i = 0; i < walker.words; ++i)
        for (std::uint64_t bits = set[i]; bits != 0; bits &= bits - 1) {
            std::size_t place = 64 * i + std::countr_zero(bits) + distance;
            if (place > answer.length) break;
            if (place == 0) continue;
            unsigned char c = walker.walk.text[place - 1];
            characters[c / 64] |= std::uint64_t{1} << (c % 64);
        }
}

void walk_node(Walker& walker, const TrieNode& node, const std::uint64_t* set, std::size_t depth);

bool stopped(const TrieWalk& walk) {
    return walk.visits > walk.budget;
}

// The children of the node at one distance, for the characters given.
void walk_children(Walker& walker, const TrieNode& node, const std::uint64_t* set,
                   std::size_t depth, std::uint32_t distance, const std::uint64_t* characters) {
    std::uint64_t* next = walker.sets.data() + (depth + 1) * walker.words;
    // Bit b of word w is character 64 w + b, whose child bit is b.
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t bits = characters[w] & node.children->characters; bits != 0;
             bits &= bits - 1) {
            auto c = static_cast<unsigned char>(64 * w + std::countr_zero(bits));
            if (c == '*' || c == '@') continue;
            if (stopped(walker.walk)) return;
            // The places first: they rule many children out without a lookup.
            const std::uint64_t* places = places_of(walker.walk.answer, c);
            if (!shift_in(next, set, places, walker.words, distance)) continue;
            const TrieNode* child = find_child(walker.trie, node, depth, distance, c);
            if (child == nullptr || child->first_number >= walker.walk.first) continue;
            if (depth == 0) {
                walker.first_places = places;
                walker.known_moduli = walker.full_moduli = 0;
            }
            walk_node(walker, *child, next, depth + 1);
        }
}

// The children that the places of the set lead to, found from the answer's plain
// characters after each place: fewer lookups than one for each distance of a child
// when the set and the plain characters are few.
void walk_plain_after(Walker& walker, const TrieNode& node, const std::uint64_t* set,
                      std::size_t depth) {
    std::uint16_t seen[256];
    std::size_t seen_count = 0;
    std::uint64_t* next = walker.sets.data() + (depth + 1) * walker.words;
    for (std::size_t i = 0; i < walker.words; ++i)
        for (std::uint64_t bits = set[i]; bits != 0; bits &= bits - 1) {
            // The text index of the segment's first character.
            std::size_t start = 64 * i + std::countr_zero(bits) - 1;
            for (std::uint32_t j : walker.plain) {
                if (j <= start) continue;
                std::size_t distance = j - start;
                if (distance > farthest_trie_distance) break;
                if ((node.children->distances[distance / 64] >> (distance % 64) & 1) == 0) continue;
                unsigned char c = walker.walk.text[j];
                if ((node.children->characters >> (c % 64) & 1) == 0) continue;
                if (stopped(walker.walk)) return;
                auto key = static_cast<std::uint16_t>(distance << 8 | c);
                if (std::find(seen, seen + seen_count, key) != seen + seen_count) continue;
                if (seen_count < std::size(seen)) seen[seen_count++] = key;
                const TrieNode* child = find_child(walker.trie, node, depth, distance, c);
                if (child == nullptr || child->first_number >= walker.walk.first) continue;
                if (shift_in(next, set, places_of(walker.walk.answer, c), walker.words, distance))
                    walk_node(walker, *child, next, depth + 1);
            }
        }
}

std::size_t distance_count(const TrieNode& node) {
    std::size_t count = 0;
    for (int w = 0; w < 4; ++w)
        count += static_cast<std::size_t>(std::popcount(node.children->distances[w]));
    return count;
}

// The distances (0 to 255) from a place of the set to a plain character of the
// answer: a child at another distance cannot be reached. Worth its cost while the
// set has few places and the children many distances (one letter far apart, whose
// places the characters of the answer do not narrow, and deep nodes of a few
// places, each of whose distances would else look for the characters after them).
constexpr std::size_t most_places_for_reach = 32;

void plain_distances(const Walker& walker, const std::uint64_t* set, std::uint64_t* reach) {
    std::fill_n(reach, 4, 0);
    for (std::size_t i = 0; i < walker.words; ++i)
        for (std::uint64_t bits = set[i]; bits != 0; bits &= bits - 1) {
            std::size_t place = 64 * i + std::countr_zero(bits);
            for (std::size_t k = 0; k < 4; ++k)
                reach[k] |= bits_from(walker.plain_places, walker.words, place + 64 * k);
        }
}

void walk_node(Walker& walker, const TrieNode& node, const std::uint64_t* set, std::size_t depth) {
    TrieWalk& walk = walker.walk;
    if (++walk.visits > walk.budget || node.first_number >= walk.first) return;
    // What comes next, fetched while the patterns ending here are tried.
    __builtin_prefetch(node.children);
    if (node.first_item != 0) {
        __builtin_prefetch(&walker.trie.links[node.first_item - 1]);
        __builtin_prefetch(walk.records + (node.first_item - 1) * walk.record_size);
    }
    if (node.full_moduli != 0 && !residues_allow(walker, node.full_moduli)) return;
    for (std::uint32_t item = node.first_item; item != 0 && item - 1 < walk.first;
         item = walker.trie.links[item - 1].next)
        if (walk.try_pattern(walk.context, item - 1)) walk.first = item - 1;
    if (node.children == nullptr) return;
    std::size_t places = population(set, walker.words);
    std::size_t meets = places * walker.plain.size();
    if (depth > 0 && meets < 256 && meets < distance_count(node))
        return walk_plain_after(walker, node, set, depth);
    // The characters of the answer, or, when fewer, those the set's places lead to.
    bool few = places < walk.answer.row_count - 1;
    std::uint64_t reach[4] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0},
                              ~std::uint64_t{0}};
    if (depth > 0 && places <= most_places_for_reach) plain_distances(walker, set, reach);
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t bits = node.children->distances[w] & reach[w]; bits != 0;
             bits &= bits - 1) {
            auto distance = static_cast<std::uint32_t>(64 * w + std::countr_zero(bits));
            std::uint64_t after[4] = {};
            if (few) characters_after(walker, set, distance, after);
            walk_children(walker, node, set, depth, distance, few ? after : walker.characters);
        }
}

} // namespace

bool walk_trie(const SegmentTrie& trie, TrieWalk& walk) {
    if (trie_is_empty(trie)) return true;
    thread_local std::vector<std::uint64_t> sets;
    std::size_t words = walk.answer.words;
    sets.resize((trie_depth + 2) * words);
    thread_local std::vector<std::uint64_t> plain_places;
    plain_places.assign(words, 0);
    for (std::uint32_t j : walk.plain)
        plain_places[(j + 1) / 64] |= std::uint64_t{1} << ((j + 1) % 64);
    Walker walker{trie, walk, words, sets, {}, walk.plain, plain_places.data(), nullptr, 0, 0};
    for (std::size_t row = 1; row < walk.answer.row_count; ++row) {
        unsigned char c = walk.answer.character_of_row[row];
        walker.characters[c / 64] |= std::uint64_t{1} << (c % 64);
    }
    // Every place of the answer: row 0.
    walk_node(walker, trie.root, walk.answer.rows.data(), 0);
    return !stopped(walk);
}
