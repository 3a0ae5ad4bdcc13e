// The index of a question's answer entries: the first entry that matches an
// answer, found without walking the question's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pointer_table.h"
#include "engine/wildcard.h"

struct AnswerTally;

// An entry whose text has '*' or '@', with what an answer needs before the match is
// worth trying: a length from min_length to max_length, the pattern's first and last
// characters (folded to lower case) when they are plain ones, else 0, and every pair
// of neighbouring plain characters (a bit of 64 for each pair), and every plain
// character, and the pattern compiled for the try.
struct PatternEntry {
    AnswerTally* entry;
    PatternStep* steps;
    std::uint32_t step_count;
    std::uint64_t pairs;
    std::uint64_t characters; // a bit of 64 for each plain character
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

// Finds the first entry of a question's list that matches an answer without
// walking the list. One table leads from case-folded texts to their first match:
// the text of every entry (an entry made for an unmatched answer is its own key)
// and every answer that a pattern matched. Entries are only appended, so a first
// match never changes. An answer not in the table equals no entry's text, so only
// the pattern entries can match it: up to 32 of them are tried in turn. Past that
// each lies in one bucket, under one of its anchors: its first or last character,
// its length (without '*'), a gram (one to five of its plain characters at fixed
// places in a window of five without '*') or a far pair (two plain characters
// farther apart, with only '@' between), whichever bucket held the fewest patterns
// when it came. A new answer walks only the buckets of its own characters, length,
// grams and pairs, each in pattern order, and keeps the earliest match.
// A pattern entry that can never be the first match is not taken in at all: one
// whose text equals an earlier pattern entry's but for letter case, and one whose
// answers are all at least as long as an earlier pattern of '*' and '@' only
// (with a '*') asks, which matches every one of them first.
struct AnswerIndex {
    PointerTable resolved; // case-folded text -> its first matching entry
    PatternEntry* patterns;
    std::uint32_t pattern_count;
    std::uint32_t pattern_capacity;
    PointerTable anchors;         // anchor key -> PatternBucket
    PatternBucket* unanchored;    // patterns of '*' and '@' only, or null
    PointerTable pattern_texts;   // case-folded text -> the pattern entry
    std::uint32_t wildcard_floor; // 1 + the fewest '@' of a pattern of '*' and '@', or 0
    std::uint64_t* anchor_filter; // a bit for the keys of the buckets, or null
    int anchor_filter_shift;      // the filter has 1 << anchor_filter_shift bits
    std::uint32_t gram_shapes;    // a bit for each shape of gram that some bucket has
    std::uint32_t far_distance_count;
    std::uint64_t far_distances[4]; // a bit for each distance of a far pair's bucket
    std::uint64_t lookups;          // new answers looked up
    std::uint64_t tries;            // patterns matched against them
    // The question's list as an array, so that a walk of it can fetch entries
    // ahead from memory.
    AnswerTally** entries;
    std::uint32_t entry_count;
    std::uint32_t entry_capacity;
};

// An answer as words of eight bytes, zero after its last byte (so that it also
// reads as a NUL-ended text), and a hash that ignores ASCII letter case.
struct AnswerWords {
    std::uint64_t line_words[34];          // up to 255 bytes (any answer read from a line), 0, pad
    std::vector<std::uint64_t> long_words; // longer texts
    std::uint64_t* words;
    std::size_t length;
    std::size_t count; // length / 8 + 1
    std::uint64_t hash;
    const char* text() const { return reinterpret_cast<const char*>(words); }
};

// The answer's words; its hash is left to the caller.
void load_words(AnswerWords& answer, const char* text, std::size_t length);
// The answer's words and hash.
void load_answer(AnswerWords& answer, const char* text, std::size_t length);

// The first entry matching the answer, or null.
AnswerTally* resolve_answer(AnswerIndex& index, AnswerWords& answer);

// Takes a new entry at the end of the question's list into the index. Without an
// earlier match (matched_before) it is the first match of its own text, whose
// hash is given, so the text goes into the table.
void index_new_entry(AnswerIndex& index, AnswerTally* entry, std::size_t length,
                     bool matched_before, std::uint64_t hash);
