// The index of a question's answer entries: the first entry that matches an
// answer, found without walking the question's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/pattern_index.h"
#include "engine/pointer_table.h"

struct AnswerTally;

// Finds the first entry of a question's list that matches an answer without
// walking the list. One table leads from case-folded texts to their first match:
// the text of every entry (an entry made for an unmatched answer is its own key)
// and every answer that a pattern matched. Entries are only appended, so a first
// match never changes. An answer not in the table equals no entry's text, so only
// the pattern entries can match it (engine/pattern_index.h).
//
// A question of at most listed_entries entries, none a pattern, has no table:
// its entries are kept in the index itself where the table would be, and an
// answer is compared with each in turn. Most questions of a damaged file that
// names a questionnaire per line have one entry.
constexpr std::uint32_t listed_entries = 2;

struct AnswerIndex {
    union {
        TaggedTable resolved;                // case-folded text -> its first matching entry
        AnswerTally* listed[listed_entries]; // while entries points here
    };
    PatternIndex* patterns; // from the question's first pattern entry on, else null
    // The question's list as an array, so that a walk of it can fetch entries
    // ahead from memory.
    AnswerTally** entries;
    std::uint32_t entry_count;
    std::uint32_t entry_capacity;
    // Whether the entries are those kept in the index, without a table.
    bool is_listed() const { return entries == listed; }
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

// The first entry matching the answer, or null. The answer's words are folded to
// lower case in place on the way, for the pattern index.
AnswerTally* resolve_answer(AnswerIndex& index, AnswerWords& answer);

// Hints for a lookup of this hash ahead, in three steps a few answers apart: the
// table slot where it begins (or the listed entries), the record it will most
// likely look at, and (the record at hand by then) that record's key.
void prefetch_resolved_slot(const AnswerIndex& index, std::uint64_t hash);
void prefetch_resolved_record(const AnswerIndex& index, std::uint64_t hash);
void prefetch_resolved_key(const AnswerIndex& index, std::uint64_t hash);

// Takes a new entry at the end of the question's list into the index. Without an
// earlier match (matched_before) it is the first match of its own text, whose
// hash is given, so the text goes into the table. An entry of the template
// (from_template) may repeat an earlier entry's text; a counted answer may not.
void index_new_entry(AnswerIndex& index, AnswerTally* entry, std::size_t length,
                     bool matched_before, bool from_template, std::uint64_t hash);
