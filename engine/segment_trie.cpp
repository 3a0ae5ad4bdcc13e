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

// The slot of the key (whose hash is given) in the table: its node, or the empty
// slot where it would go.
TrieNode* slot_of(const TrieNodeTable& table, std::uint64_t key, std::uint64_t hash) {
    std::size_t mask = table.capacity - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        if (table.slots[i].key == key || table.slots[i].key == 0) return &table.slots[i];
}

TrieNode* slot_of(const TrieNodeTable& table, std::uint64_t key) {
    return slot_of(table, key, word_hash(key));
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

// A node reached by the walk: its set of places (an offset into the level's sets)
// and the first character of its segments (that of its ancestor at depth 1).
struct Reached {
    const TrieNode* node;
    std::uint32_t set;
    unsigned char first;
};

// A child to look up: its key, its hash, and the same as for a node reached.
struct Candidate {
    std::uint64_t key;
    std::uint64_t hash;
    std::uint32_t set;
    unsigned char first;
};

// One answer's walk, a level of the trie at a time: the nodes of a level are
// reached, their patterns tried, and their children looked up together, so that
// the cache misses of a level overlap instead of following one another. The sets
// of places of the level walked and of the next; what is known of the residues
// of each first character.
struct Walker {
    const SegmentTrie& trie;
    TrieWalk& walk;
    std::size_t words;
    std::vector<std::uint64_t>& sets;      // of the level walked, words each
    std::vector<std::uint64_t>& next_sets; // of the candidates for the next
    std::vector<Reached>& level;
    std::vector<Candidate>& candidates;
    std::uint64_t characters[4];             // a bit for each character of the answer
    const std::vector<std::uint32_t>& plain; // where the answer has neither '*' nor '@'
    const std::uint64_t* plain_places;       // the same as a set of places
    std::uint64_t residues_known[4];         // a bit for each first character met
    std::uint64_t (&moduli)[256][2];         // of each first character met: known, full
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
bool residues_allow(Walker& walker, unsigned char first, std::uint64_t moduli) {
    if ((walker.residues_known[first / 64] >> (first % 64) & 1) == 0) {
        walker.residues_known[first / 64] |= std::uint64_t{1} << (first % 64);
        walker.moduli[first][0] = walker.moduli[first][1] = 0;
    }
    std::uint64_t& known = walker.moduli[first][0];
    std::uint64_t& full = walker.moduli[first][1];
    const std::uint64_t* first_places = places_of(walker.walk.answer, first);
    for (std::uint64_t unknown = moduli & ~known; unknown != 0; unknown &= unknown - 1) {
        auto modulus = static_cast<std::uint32_t>(std::countr_zero(unknown)) + 2;
        std::uint64_t residues = 0;
        std::uint64_t all = all_residues(modulus);
        for (std::size_t i = 0; i < walker.words && residues != all; ++i)
            for (std::uint64_t bits = first_places[i]; bits != 0; bits &= bits - 1)
                residues |= std::uint64_t{1} << remainder_of(64 * i + std::countr_zero(bits),
                                                             modulus_table[modulus]);
        known |= std::uint64_t{1} << (modulus - 2);
        if (residues == all)
            full |= std::uint64_t{1} << (modulus - 2);
        else
            return false;
    }
    return (moduli & ~full) == 0;
}

// The bits set in a word, inline: std::popcount becomes a library call on a
// build without the population-count instruction, and the walk counts often.
std::size_t bit_count(std::uint64_t x) {
    x -= x >> 1 & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + (x >> 2 & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<std::size_t>((x * 0x0101010101010101ULL) >> 56);
}

std::size_t population(const std::uint64_t* set, std::size_t words) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < words; ++i) count += bit_count(set[i]);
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

bool stopped(const TrieWalk& walk) {
    return walk.visits > walk.budget;
}

// The child of the node at distance with character c, a candidate when the places
// of the set leave some after the shift (they rule many children out without a
// lookup).
void add_candidate(Walker& walker, const Reached& from, std::size_t depth, std::uint32_t distance,
                   unsigned char c) {
    std::size_t offset = walker.next_sets.size();
    walker.next_sets.resize(offset + walker.words);
    if (!shift_in(walker.next_sets.data() + offset, walker.sets.data() + from.set,
                  places_of(walker.walk.answer, c), walker.words, distance)) {
        walker.next_sets.resize(offset);
        return;
    }
    std::uint64_t key = child_key(*from.node, depth, distance, c);
    std::uint64_t hash = word_hash(key);
    __builtin_prefetch(&walker.trie.nodes.slots[hash & (walker.trie.nodes.capacity - 1)]);
    walker.candidates.push_back(
        {key, hash, static_cast<std::uint32_t>(offset), depth == 0 ? c : from.first});
}

// The children of the node at one distance, for the characters given.
void children_at(Walker& walker, const Reached& from, std::size_t depth, std::uint32_t distance,
                 const std::uint64_t* characters) {
    // Bit b of word w is character 64 w + b, whose child bit is b.
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t bits = characters[w] & from.node->children->characters; bits != 0;
             bits &= bits - 1) {
            auto c = static_cast<unsigned char>(64 * w + std::countr_zero(bits));
            if (c != '*' && c != '@') add_candidate(walker, from, depth, distance, c);
        }
}

// The children that the places of the set lead to, found from the answer's plain
// characters after each place: fewer lookups than one for each distance of a child
// when the set and the plain characters are few.
void children_plain_after(Walker& walker, const Reached& from, std::size_t depth) {
    std::uint16_t seen[256];
    std::size_t seen_count = 0;
    const TrieChildren& children = *from.node->children;
    const std::uint64_t* set = walker.sets.data() + from.set;
    for (std::size_t i = 0; i < walker.words; ++i)
        for (std::uint64_t bits = set[i]; bits != 0; bits &= bits - 1) {
            // The text index of the segment's first character.
            std::size_t start = 64 * i + std::countr_zero(bits) - 1;
            for (std::uint32_t j : walker.plain) {
                if (j <= start) continue;
                std::size_t distance = j - start;
                if (distance > farthest_trie_distance) break;
                if ((children.distances[distance / 64] >> (distance % 64) & 1) == 0) continue;
                unsigned char c = walker.walk.text[j];
                if ((children.characters >> (c % 64) & 1) == 0) continue;
                auto key = static_cast<std::uint16_t>(distance << 8 | c);
                if (std::find(seen, seen + seen_count, key) != seen + seen_count) continue;
                if (seen_count < std::size(seen)) seen[seen_count++] = key;
                add_candidate(walker, from, depth, static_cast<std::uint32_t>(distance), c);
            }
        }
}

std::size_t distance_count(const TrieChildren& children) {
    std::size_t count = 0;
    for (int w = 0; w < 4; ++w) count += bit_count(children.distances[w]);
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

// The candidates among the children of a node reached.
void add_children(Walker& walker, const Reached& from, std::size_t depth) {
    const std::uint64_t* set = walker.sets.data() + from.set;
    const TrieChildren& children = *from.node->children;
    std::size_t places = population(set, walker.words);
    std::size_t meets = places * walker.plain.size();
    if (depth > 0 && meets < 256 && meets < distance_count(children))
        return children_plain_after(walker, from, depth);
    // The characters of the answer, or, when fewer, those the set's places lead to.
    bool few = places < walker.walk.answer.row_count - 1;
    std::uint64_t reach[4] = {~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0},
                              ~std::uint64_t{0}};
    if (depth > 0 && places <= most_places_for_reach) plain_distances(walker, set, reach);
    for (int w = 0; w < 4; ++w)
        for (std::uint64_t bits = children.distances[w] & reach[w]; bits != 0; bits &= bits - 1) {
            auto distance = static_cast<std::uint32_t>(64 * w + std::countr_zero(bits));
            std::uint64_t after[4] = {};
            if (few) characters_after(walker, set, distance, after);
            children_at(walker, from, depth, distance, few ? after : walker.characters);
        }
}

// The patterns that end at the node, each before the earliest match so far.
void try_items(Walker& walker, const TrieNode& node) {
    TrieWalk& walk = walker.walk;
    for (std::uint32_t item = node.first_item; item != 0 && item - 1 < walk.first;
         item = walker.trie.links[item - 1].next)
        if (walk.try_pattern(walk.context, item - 1)) walk.first = item - 1;
}

// The level's nodes: those that may still hold an earlier match and whose first
// character the answer has on every residue they need try their patterns, and
// their children become the candidates of the next level.
void walk_level(Walker& walker, std::size_t depth) {
    TrieWalk& walk = walker.walk;
    for (const Reached& reached : walker.level)
        if (reached.node->first_item != 0 && reached.node->first_number < walk.first)
            walk.prefetch_try(walk.context, reached.node->first_item - 1);
    walker.candidates.clear();
    walker.next_sets.clear();
    for (const Reached& reached : walker.level) {
        const TrieNode& node = *reached.node;
        if (node.first_number >= walk.first) continue;
        if (node.full_moduli != 0 && !residues_allow(walker, reached.first, node.full_moduli))
            continue;
        try_items(walker, node);
        if (node.children != nullptr) add_children(walker, reached, depth);
    }
}

// The candidates found in the table, before the earliest match so far, become the
// next level; what their visit reads first is fetched meanwhile.
void reach_candidates(Walker& walker) {
    TrieWalk& walk = walker.walk;
    walker.level.clear();
    for (const Candidate& candidate : walker.candidates) {
        const TrieNode& node = *slot_of(walker.trie.nodes, candidate.key, candidate.hash);
        if (node.key == 0 || node.first_number >= walk.first) continue;
        if (++walk.visits > walk.budget) return;
        __builtin_prefetch(node.children);
        if (node.first_item != 0) {
            __builtin_prefetch(&walker.trie.links[node.first_item - 1]);
            __builtin_prefetch(walk.records + (node.first_item - 1) * walk.record_size);
        }
        walker.level.push_back({&node, candidate.set, candidate.first});
    }
}

} // namespace

bool walk_trie(const SegmentTrie& trie, TrieWalk& walk) {
    if (trie_is_empty(trie)) return true;
    std::size_t words = walk.answer.words;
    thread_local std::vector<std::uint64_t> sets;
    thread_local std::vector<std::uint64_t> next_sets;
    thread_local std::vector<Reached> level;
    thread_local std::vector<Candidate> candidates;
    thread_local std::vector<std::uint64_t> plain_places;
    thread_local std::uint64_t moduli[256][2];
    plain_places.assign(words, 0);
    for (std::uint32_t j : walk.plain)
        plain_places[(j + 1) / 64] |= std::uint64_t{1} << ((j + 1) % 64);
    // Every place of the answer (row 0) for the root.
    sets.assign(walk.answer.rows.data(), walk.answer.rows.data() + words);
    level.assign(1, {&trie.root, 0, 0});
    ++walk.visits;
    Walker walker{trie,  walk,       words, sets,       next_sets,
                  level, candidates, {},    walk.plain, plain_places.data(),
                  {},    moduli};
    for (std::size_t row = 1; row < walk.answer.row_count; ++row) {
        unsigned char c = walk.answer.character_of_row[row];
        walker.characters[c / 64] |= std::uint64_t{1} << (c % 64);
    }
    for (std::size_t depth = 0; !level.empty() && !stopped(walk); ++depth) {
        walk_level(walker, depth);
        if (candidates.empty()) break;
        reach_candidates(walker);
        std::swap(sets, next_sets);
    }
    return !stopped(walk);
}
