// The index of a question's answer entries: the first entry that matches an
// answer (its text equal but for ASCII letter case, or, read as a pattern,
// matching it), found without walking the question's list. One table leads from
// case-folded texts to their first match: the text of every entry and every
// answer that a pattern matched. An answer not in it equals no entry's text, so
// only the pattern entries can match it: the pattern index (engine/pattern_index.h)
// finds the first of those, and the answer is remembered with it.
//
// Why so: a repeated answer, the common case, costs one hash and one probe; on
// the 100 MB bench board 829 296 lines are counted into 213 618 distinct answers.
// A question of one or two plain entries compares them in turn, with no table
// and no entry array: a questionnaire answered once costs the index and the
// entry alone. Its table is built when a third entry or a pattern comes, from
// the entries in list order, as adding them one by one would have built it.
//
// Invariants: entries are only appended, so a first match never changes and can
// be remembered; every answer gets the entry that walking the list in order with
// wildcard_match would give (the tally tests compare the two).
#include "engine/answer_index.h"

#include <algorithm>
#include <cstring>

#include "engine/tally.h"
#include "engine/tally_storage.h"
#include "engine/text_hash.h"
#include "engine/word_bytes.h"

void load_words(AnswerWords& answer, const char* text, std::size_t length) {
    std::size_t count = length / 8 + 1;
    // Only the array's address is taken: the words are written below.
    // cppcheck-suppress ctuuninitvar
    std::uint64_t* words = answer.line_words;
    // One word more than the text needs, zero: the anchor walk loads a whole
    // word at every position of the text, the last ones reaching past its end.
    if (count + 1 > std::size(answer.line_words)) {
        answer.long_words.resize(count + 1);
        words = answer.long_words.data();
    }
    for (std::size_t i = 0; i + 1 < count; ++i) words[i] = load_word(text + 8 * i);
    words[count - 1] = tail_word(text, length);
    words[count] = 0;
    answer.words = words;
    answer.length = length;
    answer.count = count;
}

void load_answer(AnswerWords& answer, const char* text, std::size_t length) {
    load_words(answer, text, length);
    answer.hash = answer_hash(text, length);
}

namespace {

// A record of the resolved table is an entry, keyed by its own text, or, with its
// lowest address bit set, a text first matched by a pattern entry: that entry, then
// the case-folded text.
struct ResolvedAnswer {
    AnswerTally* entry;
};

bool is_answer_record(void* record) {
    return (reinterpret_cast<std::uintptr_t>(record) & 1) != 0;
}

ResolvedAnswer* answer_record(void* record) {
    return reinterpret_cast<ResolvedAnswer*>(static_cast<char*>(record) - 1);
}

// Keys are texts from zeroed_storage: 8-byte aligned and zero up to the next multiple
// of 8 after their NUL, so that they can be read a word at a time.
const char* key_of(void* record) {
    if (is_answer_record(record)) return reinterpret_cast<const char*>(answer_record(record) + 1);
    return static_cast<AnswerTally*>(record)->text;
}

AnswerTally* entry_of(void* record) {
    return is_answer_record(record) ? answer_record(record)->entry
                                    : static_cast<AnswerTally*>(record);
}

// Word by word, stopping at the first difference: a shorter key differs at the word
// holding its NUL, so no word past its storage is read.
bool key_equals(const char* key, const AnswerWords& answer) {
    for (std::size_t i = 0; i < answer.count; ++i) {
        std::uint64_t word = load_word(key + 8 * i);
        if (word != answer.words[i] && fold_word(word) != fold_word(answer.words[i])) return false;
    }
    return true;
}

// What a record was inserted with: the hash of its key (texts hold no NUL, so
// the key ends at its first).
std::uint64_t record_hash(void* record) {
    const char* key = key_of(record);
    return answer_hash(key, std::strlen(key));
}

void remember_answer(AnswerIndex& index, const AnswerWords& answer, AnswerTally* entry) {
    auto record =
        static_cast<ResolvedAnswer*>(zeroed_storage(sizeof(ResolvedAnswer) + answer.length + 1));
    record->entry = entry;
    std::memcpy(record + 1, answer.text(), answer.length);
    table_insert(index.resolved, answer.hash, reinterpret_cast<char*>(record) + 1, record_hash);
}

// The first pattern entry that matches an answer no entry's text equals, and
// remembered. The answer is folded to lower case for the pattern index.
AnswerTally* first_pattern_match(AnswerIndex& index, AnswerWords& answer) {
    if (index.patterns == nullptr) return nullptr;
    for (std::size_t i = 0; i < answer.count; ++i) answer.words[i] = fold_word(answer.words[i]);
    AnswerTally* entry = first_matching_pattern(*index.patterns, answer.text(), answer.length);
    if (entry != nullptr) remember_answer(index, answer, entry);
    return entry;
}

// The first listed entry whose text equals the answer, or null.
AnswerTally* first_listed_match(const AnswerIndex& index, const AnswerWords& answer) {
    for (std::uint32_t i = 0; i < index.entry_count; ++i)
        if (key_equals(index.listed[i]->text, answer)) return index.listed[i];
    return nullptr;
}

} // namespace

// The first entry matching the answer, or null.
AnswerTally* resolve_answer(AnswerIndex& index, AnswerWords& answer) {
    if (index.is_listed()) return first_listed_match(index, answer);
    void* record = table_find(index.resolved, answer.hash,
                              [&](void* record) { return key_equals(key_of(record), answer); });
    return record != nullptr ? entry_of(record) : first_pattern_match(index, answer);
}

void prefetch_resolved_slot(const AnswerIndex& index, std::uint64_t hash) {
    if (index.is_listed()) {
        __builtin_prefetch(index.listed);
    } else if (index.resolved.capacity != 0) {
        __builtin_prefetch(&index.resolved.slots[first_probe(index.resolved, hash)]);
    }
}

void prefetch_resolved_record(const AnswerIndex& index, std::uint64_t hash) {
    if (index.is_listed()) {
        for (std::uint32_t i = 0; i < index.entry_count; ++i) __builtin_prefetch(index.listed[i]);
    } else if (void* record = likely_record(index.resolved, hash)) {
        __builtin_prefetch(record);
    }
}

void prefetch_resolved_key(const AnswerIndex& index, std::uint64_t hash) {
    if (index.is_listed()) return; // a listed entry's text follows it
    if (void* record = likely_record(index.resolved, hash)) __builtin_prefetch(key_of(record));
}

namespace {

// The listed entries moved to an array, and the table made from them in list
// order: an entry whose text equals an earlier one's is not its first match.
void list_in_table(AnswerIndex& index) {
    AnswerTally* listed[listed_entries];
    std::uint32_t count = index.entry_count;
    std::copy_n(index.listed, count, listed);
    index.resolved = TaggedTable{};
    index.entries = nullptr;
    index.entry_capacity = 0;
    index.entry_count = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        make_space(index.entries, index.entry_count, index.entry_capacity);
        index.entries[index.entry_count++] = listed[i];
        AnswerWords words;
        load_answer(words, listed[i]->text, std::strlen(listed[i]->text));
        if (table_find(index.resolved, words.hash,
                       [&](void* record) { return key_equals(key_of(record), words); }) == nullptr)
            table_insert(index.resolved, words.hash, listed[i], record_hash);
    }
}

// Space for the question's next entry: in the index while the question is short
// and plain, else in the array, which doubles when full.
void make_entry_space(AnswerIndex& index, bool pattern) {
    bool has_table = !index.is_listed() && index.entries != nullptr;
    if (!has_table && !pattern && index.entry_count < listed_entries) {
        index.entries = index.listed;
        index.entry_capacity = listed_entries;
        return;
    }
    if (!has_table) list_in_table(index);
    make_space(index.entries, index.entry_count, index.entry_capacity);
}

} // namespace

void index_new_entry(AnswerIndex& index, AnswerTally* entry, std::size_t length,
                     bool matched_before, bool from_template, std::uint64_t hash) {
    bool pattern = is_pattern(entry->text, length);
    make_entry_space(index, pattern);
    index.entries[index.entry_count++] = entry;
    if (index.is_listed()) return;
    if (!matched_before) table_insert(index.resolved, hash, entry, record_hash);
    if (!pattern) return;
    if (index.patterns == nullptr)
        index.patterns = static_cast<PatternIndex*>(zeroed_storage(sizeof(PatternIndex)));
    take_pattern(*index.patterns, entry, length, hash, from_template);
}
