// A trie of pattern segments: the pattern entries that the index files by one
// run of their text between '*' (a segment), as the list of its plain characters
// with their distances from the first. A new answer walks it with the set of
// places where the segment can begin in the answer: a child at distance d with
// character c keeps the places whose character d further on is c (the set
// shifted and masked with c's places, as the compiled matcher does), and an
// empty set leaves out the child and everything below it at once. A pattern
// whose segment is found this far is then tried whole.
//
// Why so: patterns that share their first characters share their first nodes,
// so an answer meets a pattern only where it holds the beginning of its segment,
// and thousands of patterns of a few characters at fixed gaps (which share every
// character and every pair with the answers) cost a few lookups per answer. Each
// node also keeps the moduli under which every segment below it puts its first
// character on every residue; an answer that lacks that character on some
// residue cannot hold any of them, which leaves out at once the patterns of one
// letter far apart that an answer of that letter with a period holds everywhere
// but never whole.
//
// The walk goes a level at a time: the nodes of a level try their patterns and
// name their children, then the children are looked up together, each lookup's
// slot fetched ahead, and what the next level reads first (a node's children
// bits, its first pattern's record and steps) is fetched before it is read. A
// board of hundreds of thousands of patterns has a trie far larger than the
// caches, and a walk one node after another waited for each miss in turn.
//
// Invariants: the patterns below a node, and its items, come in rising number,
// so a node whose first pattern comes after the earliest match so far is passed
// over whole; the trie only leaves out patterns that cannot match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/wildcard.h"

// A plain character of a segment (folded to lower case) and its distance from the
// segment's first plain character.
struct SegmentLiteral {
    std::uint32_t distance;
    unsigned char character;
};

// At most so many of a segment's literals make its path, and only those up to the
// distance a node's child set holds; the rest are left to the try.
constexpr std::size_t trie_depth = 6;
constexpr std::uint32_t farthest_trie_distance = 255;

// The children of a node: a bit for each distance (0 to 255) and for each
// character, modulo 64, of a child. Only nodes with children have them.
struct TrieChildren {
    std::uint64_t distances[4];
    std::uint64_t characters;
};

// A node of 32 bytes, held in the trie's table itself: a child lookup costs one
// cache miss (its slot), not two (a slot, then the node it points to). Nodes move
// when the table grows, so a node is known to its children by a number that does
// not: the first pattern filed under it and its depth (a pattern makes at most one
// node at each depth). The patterns that end at it are linked by number.
struct TrieNode {
    std::uint64_t key;          // the parent's number and depth, the distance and character
    std::uint64_t full_moduli;  // bit m - 2 for each modulus m (2 to 64), see above
    TrieChildren* children;     // null for a leaf
    std::uint32_t first_number; // the earliest pattern at or below the node
    std::uint32_t first_item;   // number + 1 of the first pattern ending here, or 0
};

// The nodes below the root, open-addressed by the hash of their keys (a key is
// never 0, an empty slot's is), at most three quarters full.
struct TrieNodeTable {
    TrieNode* slots;
    std::size_t capacity; // a power of two, or 0
    std::size_t size;
};

// The patterns that end at a node, by pattern number: the next at its node and,
// for the first, the last, each as number + 1, or 0.
struct TrieItemLinks {
    std::uint32_t next;
    std::uint32_t last;
};

// All zero is an empty trie.
struct SegmentTrie {
    TrieNode root;
    TrieNodeTable nodes;
    TrieItemLinks* links;
    std::uint32_t link_capacity;
};

// True when no pattern is filed in the trie.
inline bool trie_is_empty(const SegmentTrie& trie) {
    return trie.root.children == nullptr;
}

// The moduli (bit m - 2 for m from 2 to 64) under which the distances fall on every
// residue.
std::uint64_t residue_cover(const std::uint32_t* distances, std::size_t count);

// Files pattern number under the first literals of its segment's path (count at
// least 1, the first at distance 0, any order after it); full_moduli is residue_cover of the
// distances of the segment's first character. Numbers come in rising order.
void trie_insert(SegmentTrie& trie, const SegmentLiteral* literals, std::size_t count,
                 std::uint64_t full_moduli, std::uint32_t number);

// A walk for one answer (its positions loaded, its text folded to lower case):
// try_pattern is called for the patterns whose path the answer holds, each before
// the earliest match so far, and a true result makes that the earliest. The order
// of the tries is the walk's, not the patterns': the earliest match is the same.
struct TrieWalk {
    const AnswerPositions& answer;
    const unsigned char* text;
    const std::vector<std::uint32_t>& plain; // where the text has neither '*' nor '@'
    std::uint32_t first;                     // the earliest match so far, or UINT32_MAX
    bool (*try_pattern)(void* context, std::uint32_t number);
    void* context;
    // What a try of pattern n reads first, records + n * record_size, is fetched
    // when its node is reached; prefetch_try fetches what it reads next.
    const char* records;
    std::size_t record_size;
    void (*prefetch_try)(void* context, std::uint32_t number);
    std::uint64_t visits; // nodes walked
    std::uint64_t budget; // nodes the walk may visit: past them it stops unfinished
};

// Walks the trie; false when the walk stopped at its budget, and patterns before
// walk.first that it did not reach may match.
bool walk_trie(const SegmentTrie& trie, TrieWalk& walk);
