// The pattern entries of a question (entries whose text has '*' or '@') and the
// first of them, in list order, that matches a new answer, found without trying
// every one.
//
// Up to 32 pattern entries are tried in list order behind cheap checks (length
// bounds, first and last plain characters, bit sets of characters and of pairs of
// neighbours). Past 32 each is filed once: a pattern with a rare gram (three to
// five plain characters within five places, whose bucket holds fewer than four
// patterns; the first 8192 such patterns of a question) goes into that gram's
// bucket, so that the few patterns of an ordinary board cost an answer a filter
// bit per place and not a walk of the trie; else a pattern with a segment between
// two '*' (or a segment of three plain characters or more) goes into the segment
// trie (engine/segment_trie.h) under its segment of most plain characters; any other
// lies in one bucket, under one anchor: its first or last character, its length
// (without '*'), a gram (one to five of its plain characters at fixed places in a
// window of five without '*') or a far pair (two plain characters farther apart,
// with only '@' between), whichever bucket held the fewest patterns when it came.
// A new answer walks the trie and only the buckets of its own characters, length,
// grams and pairs, each in pattern order, and keeps the earliest match. A try runs
// the pattern's compiled steps (engine/wildcard.h), a few word operations per step
// whatever the texts hold.
//
// A pattern entry that can never be the first match is not taken in at all: one
// of the template whose text equals an earlier template pattern's but for letter
// case (a counted answer becomes an entry only when no entry's text equals it, so
// counted ones are not compared), and one whose answers are all at least as
// long as an earlier pattern of '*' and '@' only (with a '*') asks, which
// matches every one of them first.
//
// Why so: a board of many patterns whose characters every answer shares (the
// hostile boards of bench/README.md) must not try every pattern for every new
// answer; the trie and the buckets meet an answer only with the patterns whose
// fixed characters it holds. A walk of the trie visits at most 256 nodes and one
// for every two patterns; past that the patterns before the earliest match found
// are tried in turn, so that an answer holding the beginning of every segment
// costs about as much as trying each pattern once, not several nodes more.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/pointer_table.h"
#include "engine/segment_trie.h"
#include "engine/wildcard.h"

struct AnswerTally;

// An entry whose text has '*' or '@', with what an answer needs before the match is
// worth trying: a length from min_length to max_length, the pattern's first and last
// characters (folded to lower case) when they are plain ones, else 0, and every pair
// of neighbouring plain characters (a bit of 64 for each pair), and every plain
// character, and the pattern compiled for the try.
// 48 bytes, the words first: a board of millions of patterns holds one for each.
struct PatternEntry {
    AnswerTally* entry;
    PatternStep* steps;
    std::uint64_t pairs;
    std::uint64_t characters; // a bit of 64 for each plain character
    std::uint32_t step_count;
    std::uint32_t min_length; // characters other than '*'
    std::uint32_t max_length; // min_length without '*', else no limit
    unsigned char first;
    unsigned char last;
};

// A pattern in a bucket: its number (its place among the question's pattern
// entries), its plain characters and its least length (as in PatternEntry), which
// rule most patterns of a bucket out without reading their entries.
struct BucketItem {
    std::uint64_t characters;
    std::uint32_t number;
    std::uint32_t min_length;
};

// The patterns, by rising number, that share one anchor: a feature that every
// answer they match has.
struct PatternBucket {
    std::uint64_t key;
    BucketItem* items;
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint64_t walked; // the lookup that walked it last
};

// All zero is an index without patterns.
struct PatternIndex {
    PatternEntry* patterns;
    std::uint32_t pattern_count;
    std::uint32_t pattern_capacity;
    SegmentTrie trie;
    PointerTable anchors;         // anchor key -> PatternBucket
    PatternBucket* unanchored;    // patterns of '*' and '@' only, or null
    PointerTable pattern_texts;   // case-folded text -> the pattern entry of the template
    std::uint32_t wildcard_floor; // 1 + the fewest '@' of a pattern of '*' and '@', or 0
    std::uint64_t* anchor_filter; // a bit for the keys of the buckets, or null
    int anchor_filter_shift;      // the filter has 1 << anchor_filter_shift bits
    std::uint32_t gram_shapes;    // a bit for each shape of gram that some bucket has
    std::uint32_t rare_grams;     // patterns filed under a rare gram before the trie
    std::uint32_t far_distance_count;
    std::uint64_t far_distances[4]; // a bit for each distance of a far pair's bucket
    std::uint64_t lookups;          // new answers looked up
    std::uint64_t tries;            // patterns matched against them
    std::uint64_t visits;           // trie nodes walked for them
};

// Tests: file every pattern from the first, as past 32 patterns.
extern bool file_patterns_from_first;

// True when the text has '*' or '@'.
bool is_pattern(const char* text, std::size_t length);

// Takes the pattern entry (its text of length bytes, whose case-folded hash is
// given) in unless it can never be the first match. Only an entry that may repeat
// an earlier entry's text (one of the template) is looked for among the earlier
// pattern texts and kept among them: a counted answer becomes an entry only when
// no entry's text equals it, and a board of hundreds of thousands of pattern
// answers would pay a table lookup and its memory for each.
void take_pattern(PatternIndex& index, AnswerTally* entry, std::size_t length, std::uint64_t hash,
                  bool may_repeat);

// The first pattern entry that matches the answer, or null. The answer is folded
// to lower case and readable a word at a time: zero from its end to the word after
// the one that holds it.
AnswerTally* first_matching_pattern(PatternIndex& index, const char* folded, std::size_t length);
