#include "engine/pattern_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/tally.h"
#include "engine/tally_storage.h"
#include "engine/text_hash.h"
#include "engine/word_bytes.h"
#include "support/string_helpers.h"

bool file_patterns_from_first;

namespace {

// A new answer, folded to lower case, readable a word at a time.
struct FoldedAnswer {
    const char* words;
    std::size_t length;
    const char* text() const { return words; }
};

// The character folded to lower case, or 0 for '*' and '@'.
unsigned char plain_character(unsigned char c) {
    return c == '*' || c == '@' ? 0 : ascii_lower(c);
}

// One bit of 64 for a pair of neighbouring characters, case-folded.
std::uint64_t pair_bit(unsigned char a, unsigned char b) {
    return std::uint64_t{1} << (((a << 8 | b) * 0x9e3779b1u) >> 26);
}

// The bits of every pair of neighbouring characters of a case-folded answer.
std::uint64_t answer_pairs(const char* answer, std::size_t length) {
    std::uint64_t bits = 0;
    for (std::size_t i = 1; i < length; ++i)
        bits |= pair_bit(static_cast<unsigned char>(answer[i - 1]),
                         static_cast<unsigned char>(answer[i]));
    return bits;
}

// The bits of the pairs of neighbouring plain characters of a pattern: an answer
// that the pattern matches has each of these pairs.
std::uint64_t pattern_pairs(const char* pattern, std::size_t length) {
    std::uint64_t bits = 0;
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char a = plain_character(static_cast<unsigned char>(pattern[i - 1]));
        unsigned char b = plain_character(static_cast<unsigned char>(pattern[i]));
        if (a != 0 && b != 0) bits |= pair_bit(a, b);
    }
    return bits;
}

// A bit of 64 for each character of the case-folded answer.
std::uint64_t answer_characters(const char* answer, std::size_t length) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < length; ++i) bits |= std::uint64_t{1} << (answer[i] & 63);
    return bits;
}

// A bit of 64 for each plain character of a pattern: an answer that the pattern
// matches has each of them.
std::uint64_t pattern_characters(const char* pattern, std::size_t length) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = plain_character(static_cast<unsigned char>(pattern[i]));
        if (c != 0) bits |= std::uint64_t{1} << (c & 63);
    }
    return bits;
}

bool pattern_fits(const PatternEntry& pattern, const FoldedAnswer& answer) {
    const char* text = answer.text();
    return answer.length >= pattern.min_length && answer.length <= pattern.max_length &&
           (pattern.first == 0 || pattern.first == static_cast<unsigned char>(text[0])) &&
           (pattern.last == 0 ||
            pattern.last == static_cast<unsigned char>(text[answer.length - 1]));
}

// Anchors: a feature that every answer a pattern matches has, as a key: the
// kind in the top byte, the characters (folded to lower case) or the length below.
constexpr std::uint64_t head_anchor = 1;   // the first character
constexpr std::uint64_t tail_anchor = 2;   // the last character
constexpr std::uint64_t length_anchor = 3; // the length of a pattern without '*'
constexpr std::uint64_t far_anchor = 4;    // two plain characters farther apart
constexpr std::uint64_t gram_anchor = 16;  // + the gram's shape

std::uint64_t anchor_key(std::uint64_t kind, std::uint64_t data) {
    return kind << 56 | data;
}

// A gram's shape: bit k set when it has the character k + 1 places after its
// first; so shape 0 is one character, 15 five in a row.
constexpr int gram_shapes = 16;
constexpr std::size_t gram_window = 5;

// The bytes of a gram of this shape in a word read from its first character.
std::uint64_t gram_mask(int shape) {
    std::uint64_t mask = 0xff;
    for (int k = 0; k < 4; ++k)
        if ((shape >> k & 1) != 0) mask |= std::uint64_t{0xff} << (8 * (k + 1));
    return mask;
}

// How many characters a gram of this shape spans, and how many it holds.
std::size_t gram_span(int shape) {
    return static_cast<std::size_t>(std::bit_width(static_cast<unsigned>(shape))) + 1;
}

int gram_size(int shape) {
    return 1 + (shape & 1) + (shape >> 1 & 1) + (shape >> 2 & 1) + (shape >> 3 & 1);
}

PatternBucket* find_bucket(const PatternIndex& index, std::uint64_t key) {
    return static_cast<PatternBucket*>(table_find(index.anchors, word_hash(key), [&](void* record) {
        return static_cast<PatternBucket*>(record)->key == key;
    }));
}

// A filter of the keys that have buckets, so that most anchors of an answer or
// pattern are passed over without a table lookup: a bit for each key, of at least
// 4096 and 32 times as many as there are buckets. It needs no key of its own:
// a bit set by another key costs one lookup more.
constexpr int smallest_filter_shift = 12;

std::size_t filter_bit(const PatternIndex& index, std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >>
                                    (64 - index.anchor_filter_shift));
}

bool may_have_bucket(const PatternIndex& index, std::uint64_t key) {
    std::size_t bit = filter_bit(index, key);
    return (index.anchor_filter[bit / 64] >> (bit % 64) & 1) != 0;
}

void set_filter_bit(PatternIndex& index, std::uint64_t key) {
    std::size_t bit = filter_bit(index, key);
    index.anchor_filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

std::size_t filter_bytes(const PatternIndex& index) {
    return (std::size_t{1} << index.anchor_filter_shift) / 8;
}

// A filter twice as large (or the first), made from the keys of the buckets.
void grow_filter(PatternIndex& index) {
    if (index.anchor_filter != nullptr) release_storage(index.anchor_filter, filter_bytes(index));
    index.anchor_filter_shift =
        index.anchor_filter == nullptr ? smallest_filter_shift : index.anchor_filter_shift + 1;
    index.anchor_filter = static_cast<std::uint64_t*>(zeroed_storage(filter_bytes(index)));
    for (std::size_t i = 0; i < index.anchors.capacity; ++i)
        if (void* record = index.anchors.slots[i].record)
            set_filter_bit(index, static_cast<PatternBucket*>(record)->key);
}

void add_to_bucket(const PatternIndex& index, PatternBucket* bucket, std::uint32_t number) {
    make_space(bucket->items, bucket->count, bucket->capacity);
    const PatternEntry& pattern = index.patterns[number];
    bucket->items[bucket->count++] = {pattern.characters, number, pattern.min_length};
}

PatternBucket* new_bucket(std::uint64_t key) {
    auto bucket = static_cast<PatternBucket*>(zeroed_storage(sizeof(PatternBucket)));
    bucket->key = key;
    return bucket;
}

// The anchor that a new pattern is filed under: the one whose bucket costs the
// least, by its patterns (this one too) times four for each character fewer than
// five that its answers must have (a rough share of the answers that walk it),
// and a little more for a gram of a shape that answers are not yet looked up by.
struct AnchorChoice {
    std::uint64_t key;
    std::uint64_t cost;
    int shape;            // of a gram, or -1
    std::size_t distance; // of a far pair, or 0
    std::uint64_t filled; // patterns in its bucket before this one
};

void consider_anchor(const PatternIndex& index, AnchorChoice& best, AnchorChoice anchor, int size,
                     bool new_probes) {
    const PatternBucket* bucket =
        index.anchor_filter != nullptr && may_have_bucket(index, anchor.key)
            ? find_bucket(index, anchor.key)
            : nullptr;
    anchor.filled = bucket != nullptr ? bucket->count : 0;
    anchor.cost = ((anchor.filled + 1) << (2 * (5 - size))) + (new_probes ? 64 : 0);
    if (anchor.cost < best.cost) best = anchor;
}

void consider_anchor(const PatternIndex& index, AnchorChoice& best, std::uint64_t key, int size) {
    consider_anchor(index, best, {key, 0, -1, 0, 0}, size, false);
}

// Far pairs: the answers walk the pairs of plain characters at every distance in
// use, so a question has at most so many distances.
constexpr int most_far_distances = 64;

bool far_distance_used(const PatternIndex& index, std::size_t distance) {
    return (index.far_distances[distance / 64] >> (distance % 64) & 1) != 0;
}

std::uint64_t far_pair_key(std::size_t distance, unsigned char a, unsigned char b) {
    return anchor_key(far_anchor, distance << 16 | std::uint64_t{a} << 8 | b);
}

bool is_plain(char c) {
    return c != '*' && c != '@';
}

// The grams of the pattern (folded, with eight zero bytes after it) that start at
// place i: its characters there must be plain and before the next '*'.
void consider_grams(const PatternIndex& index, AnchorChoice& best, const char* folded,
                    std::size_t i, std::size_t run_end) {
    for (int shape = 0; shape < gram_shapes; ++shape) {
        if (i + gram_span(shape) > run_end) continue;
        bool plain = true;
        for (int k = 0; k < 4; ++k)
            if ((shape >> k & 1) != 0) plain = plain && is_plain(folded[i + k + 1]);
        if (plain)
            consider_anchor(
                index, best,
                {anchor_key(gram_anchor + shape, load_word(folded + i) & gram_mask(shape)), 0,
                 shape, 0, 0},
                gram_size(shape), (index.gram_shapes >> shape & 1) == 0);
    }
}

// The plain character at i and the next plain one of its run, when that lies
// beyond a gram's window.
void consider_far_pair(const PatternIndex& index, AnchorChoice& best, const char* folded,
                       std::size_t i, std::size_t run_end) {
    std::size_t j = i + 1;
    while (j < run_end && !is_plain(folded[j])) ++j;
    std::size_t distance = j - i;
    if (j >= run_end || distance < gram_window) return;
    bool used = far_distance_used(index, distance);
    if (!used && index.far_distance_count >= most_far_distances) return;
    auto key = far_pair_key(distance, static_cast<unsigned char>(folded[i]),
                            static_cast<unsigned char>(folded[j]));
    consider_anchor(index, best, {key, 0, -1, distance, 0}, 2, !used);
}

AnchorChoice choose_anchor(const PatternIndex& index, const char* text, std::size_t length) {
    thread_local std::vector<char> folded;
    folded.assign(length + 8, 0);
    for (std::size_t i = 0; i < length; ++i)
        folded[i] = static_cast<char>(ascii_lower(static_cast<unsigned char>(text[i])));
    AnchorChoice best{0, UINT64_MAX, -1, 0, 0};
    if (is_plain(folded[0]))
        consider_anchor(index, best, anchor_key(head_anchor, static_cast<unsigned char>(folded[0])),
                        1);
    if (is_plain(folded[length - 1]))
        consider_anchor(index, best,
                        anchor_key(tail_anchor, static_cast<unsigned char>(folded[length - 1])), 1);
    if (std::memchr(text, '*', length) == nullptr)
        consider_anchor(index, best, anchor_key(length_anchor, length), 2);
    std::size_t run_end = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (run_end <= i) {
            auto star = static_cast<const char*>(std::memchr(&folded[i], '*', length - i));
            run_end = star != nullptr ? static_cast<std::size_t>(star - folded.data()) : length;
        }
        if (!is_plain(folded[i])) continue;
        consider_grams(index, best, folded.data(), i, run_end);
        consider_far_pair(index, best, folded.data(), i, run_end);
    }
    return best;
}

// Files the pattern entry, the question's next, under its anchor (or with the
// patterns that have none: '*' and '@' only, with a '*').
void file_pattern(PatternIndex& index, const AnchorChoice& anchor, std::uint32_t number) {
    if (anchor.cost == UINT64_MAX) {
        if (index.unanchored == nullptr) index.unanchored = new_bucket(0);
        add_to_bucket(index, index.unanchored, number);
        return;
    }
    PatternBucket* bucket = find_bucket(index, anchor.key);
    if (bucket == nullptr) {
        bucket = new_bucket(anchor.key);
        table_insert(index.anchors, word_hash(anchor.key), bucket);
        if (index.anchor_filter == nullptr || index.anchors.size * 32 > filter_bytes(index) * 8)
            grow_filter(index);
        else
            set_filter_bit(index, anchor.key);
    }
    add_to_bucket(index, bucket, number);
    if (anchor.shape >= 0) index.gram_shapes |= 1u << anchor.shape;
    if (anchor.distance > 0 && !far_distance_used(index, anchor.distance)) {
        index.far_distances[anchor.distance / 64] |= std::uint64_t{1} << (anchor.distance % 64);
        ++index.far_distance_count;
    }
}

// Up to so many pattern entries, a new answer is tried against each in turn (the
// cheap checks rule most out at less cost than looking up the answer's anchors);
// beyond, they are filed under their anchors, the earlier ones too.
constexpr std::uint32_t linear_pattern_limit = 32;

std::uint32_t linear_limit() {
    return file_patterns_from_first ? 0 : linear_pattern_limit;
}

// A run of the pattern between '*' (or its ends): where it lies, its plain
// characters, and whether a '*' comes before and after it.
struct Segment {
    std::size_t begin;
    std::size_t end;
    std::size_t plain;
    bool floating;
};

// The segment that files the pattern in the trie: of those between two '*' with a
// plain character and those of three plain characters or more, the one with the
// most. Fewer, at an end of the pattern, file it better under its end character or
// length. False when there is none.
bool trie_segment(const char* text, std::size_t length, Segment& best) {
    best = {0, 0, 0, false};
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '*') continue;
        Segment segment{begin, i, 0, begin > 0 && i < length};
        for (std::size_t k = begin; k < i; ++k) segment.plain += text[k] != '@' ? 1 : 0;
        bool eligible = segment.plain >= 3 || (segment.floating && segment.plain >= 1);
        if (eligible && segment.plain > best.plain) best = segment;
        begin = i + 1;
    }
    return best.plain > 0;
}

// Files the pattern in the trie under its segment, and true, or false when it has
// none.
bool file_in_trie(PatternIndex& index, const char* text, std::size_t length, std::uint32_t number) {
    Segment segment{};
    if (!trie_segment(text, length, segment)) return false;
    thread_local std::vector<SegmentLiteral> literals;
    thread_local std::vector<std::uint32_t> first_character;
    literals.clear();
    first_character.clear();
    std::size_t origin = 0;
    for (std::size_t k = segment.begin; k < segment.end; ++k) {
        if (text[k] == '@') continue;
        if (literals.empty()) origin = k;
        auto c = ascii_lower(static_cast<unsigned char>(text[k]));
        auto distance = static_cast<std::uint32_t>(k - origin);
        literals.push_back({distance, c});
        if (c == literals[0].character) first_character.push_back(distance);
    }
    // The path takes the farthest literal that a node can hold second: the first
    // and last characters at their distance are what an answer rarely holds by
    // chance, where the literals between come at every gap.
    std::size_t last = literals.size() - 1;
    while (literals[last].distance > farthest_trie_distance) --last;
    if (last > 1)
        std::rotate(literals.begin() + 1, literals.begin() + static_cast<std::ptrdiff_t>(last),
                    literals.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    trie_insert(index.trie, literals.data(), literals.size(),
                residue_cover(first_character.data(), first_character.size()), number);
    return true;
}

// A bucket under a gram of at least so many characters that holds fewer than so
// many patterns is where a pattern is filed before the trie: ordinary answers
// rarely hold a given three to five characters at their places, and a bucket is
// passed over by one bit of the anchor filter, where the trie is walked from its
// root by every answer that holds the first character of some segment.
// Past so many patterns filed so, the trie takes the rest: a question of
// hundreds of thousands of patterns (the hostile boards) would fill every such
// bucket, and an answer would walk both.
constexpr int rare_gram_size = 3;
constexpr std::uint64_t rare_gram_limit = 4;
constexpr std::uint32_t most_rare_grams = 8192;

bool is_rare_gram(const AnchorChoice& anchor) {
    return anchor.shape >= 0 && gram_size(anchor.shape) >= rare_gram_size &&
           anchor.filled < rare_gram_limit;
}

// True when some window of five characters without '*' holds rare_gram_size plain
// ones (three): the pattern has a gram of that many. Each plain character is
// checked against the one two plain characters before it in its run.
bool has_rare_gram_size(const char* text, std::size_t length) {
    static_assert(rare_gram_size == 3);
    constexpr std::size_t none = SIZE_MAX;
    std::size_t last = none;
    std::size_t before_last = none;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '*') {
            last = before_last = none;
        } else if (text[i] != '@') {
            if (before_last != none && i - before_last < gram_window) return true;
            before_last = last;
            last = i;
        }
    }
    return false;
}

// The anchor is chosen once: filing in the trie leaves the buckets as they are.
void file_anywhere(PatternIndex& index, const char* text, std::size_t length,
                   std::uint32_t number) {
    std::optional<AnchorChoice> anchor;
    if (index.rare_grams < most_rare_grams && has_rare_gram_size(text, length)) {
        anchor = choose_anchor(index, text, length);
        if (is_rare_gram(*anchor)) {
            ++index.rare_grams;
            return file_pattern(index, *anchor, number);
        }
    }
    if (!file_in_trie(index, text, length, number))
        file_pattern(index, anchor ? *anchor : choose_anchor(index, text, length), number);
}

// The pattern's steps, in the tally's storage.
PatternStep* stored_steps(const char* text, std::size_t length, std::uint32_t& count) {
    thread_local std::vector<PatternStep> steps;
    steps.resize(length + 1);
    count = static_cast<std::uint32_t>(compile_pattern(text, length, steps.data()));
    auto stored = static_cast<PatternStep*>(zeroed_storage(count * sizeof(PatternStep)));
    std::copy_n(steps.data(), count, stored);
    return stored;
}

void add_pattern(PatternIndex& index, AnswerTally* entry, std::size_t length,
                 std::uint32_t min_length) {
    make_space(index.patterns, index.pattern_count, index.pattern_capacity);
    const char* text = entry->text;
    std::uint32_t step_count = 0;
    PatternStep* steps = stored_steps(text, length, step_count);
    index.patterns[index.pattern_count] = {
        entry,
        steps,
        pattern_pairs(text, length),
        pattern_characters(text, length),
        step_count,
        min_length,
        min_length == length ? min_length : UINT32_MAX,
        plain_character(static_cast<unsigned char>(text[0])),
        plain_character(static_cast<unsigned char>(text[length - 1]))};
    ++index.pattern_count;
    if (index.pattern_count == linear_limit() + 1) {
        for (std::uint32_t number = 0; number < index.pattern_count; ++number) {
            const char* filed = index.patterns[number].entry->text;
            file_anywhere(index, filed, std::strlen(filed), number);
        }
    } else if (index.pattern_count > linear_limit()) {
        file_anywhere(index, text, length, index.pattern_count - 1);
    }
}

// A new answer (folded to lower case) looked up among the pattern entries: the
// earliest that matches so far, and the answer's pairs and characters, worked out
// for the first pattern that passes the cheaper checks.
struct PatternSearch {
    PatternIndex& index;
    const FoldedAnswer& answer;
    std::uint32_t first; // the number of the earliest match, or UINT32_MAX
    std::uint64_t pairs;
    std::uint64_t characters;
    bool known;
    bool positions_known;
    // Where the answer has neither '*' nor '@': where grams, far pairs and the
    // trie's runs begin.
    const std::vector<std::uint32_t>* plain;
};

// The answer as sets of places, for the tries of the calling thread's lookup.
thread_local AnswerPositions answer_positions;

// The pattern fits the answer's length and ends (pattern_fits, checked inline by
// the callers: it rules most patterns out).
bool fitting_pattern_matches(PatternSearch& search, const PatternEntry& pattern) {
    if ((pattern.pairs | pattern.characters) != 0 && !search.known) {
        search.pairs = answer_pairs(search.answer.text(), search.answer.length);
        search.characters = answer_characters(search.answer.text(), search.answer.length);
        search.known = true;
    }
    if ((pattern.pairs & ~search.pairs) != 0 || (pattern.characters & ~search.characters) != 0)
        return false;
    ++search.index.tries;
    if (!search.positions_known) {
        load_positions(answer_positions, search.answer.text(), search.answer.length);
        search.positions_known = true;
    }
    return steps_match(answer_positions, pattern.steps, pattern.step_count);
}

// Nodes that any walk of the trie may visit, and one more for every two patterns.
constexpr std::uint64_t trie_budget_base = 256;

// Tries the bucket's patterns before the earliest match found so far, once per
// lookup: they come in rising order, so the first that matches ends the walk.
void walk_bucket(PatternSearch& search, PatternBucket* bucket) {
    if (bucket == nullptr || bucket->walked == search.index.lookups) return;
    bucket->walked = search.index.lookups;
    for (std::uint32_t i = 0; i < bucket->count && bucket->items[i].number < search.first; ++i) {
        const BucketItem& item = bucket->items[i];
        if ((item.characters & ~search.characters) != 0 || item.min_length > search.answer.length)
            continue;
        const PatternEntry& pattern = search.index.patterns[item.number];
        if (pattern_fits(pattern, search.answer) && fitting_pattern_matches(search, pattern))
            search.first = item.number;
    }
}

// The anchor filter exists: some pattern has an anchor.
inline void walk_anchor(PatternSearch& search, std::uint64_t key) {
    if (may_have_bucket(search.index, key)) walk_bucket(search, find_bucket(search.index, key));
}

// The buckets of every gram of the answer of a shape that some bucket has. A gram
// begins with a plain character: an answer's '*' or '@' begins none.
void walk_grams(PatternSearch& search, const std::vector<std::uint32_t>& plain) {
    const char* text = search.answer.text();
    std::size_t length = search.answer.length;
    for (int shape = 0; shape < gram_shapes; ++shape) {
        if ((search.index.gram_shapes >> shape & 1) == 0) continue;
        std::uint64_t mask = gram_mask(shape);
        std::uint64_t kind = anchor_key(gram_anchor + shape, 0);
        std::size_t span = gram_span(shape);
        for (std::uint32_t i : plain) {
            if (i + span > length) break;
            walk_anchor(search, kind | (load_word(text + i) & mask));
        }
    }
}

// The buckets of every pair of the answer's plain characters at a far distance in
// use.
void walk_far_pairs(PatternSearch& search, const std::vector<std::uint32_t>& plain) {
    const auto* text = reinterpret_cast<const unsigned char*>(search.answer.text());
    std::size_t length = search.answer.length;
    for (int w = 0; w < 4; ++w) {
        for (std::uint64_t bits = search.index.far_distances[w]; bits != 0; bits &= bits - 1) {
            std::size_t distance = 64 * static_cast<std::size_t>(w) + std::countr_zero(bits);
            for (std::uint32_t i : plain) {
                if (i + distance >= length) break;
                if (is_plain(static_cast<char>(text[i + distance])))
                    walk_anchor(search, far_pair_key(distance, text[i], text[i + distance]));
            }
        }
    }
}

// The buckets of the answer's anchors: first and last character, length, grams
// and far pairs.
void walk_anchors(PatternSearch& search) {
    const char* text = search.answer.text();
    std::size_t length = search.answer.length;
    if (length > 0) {
        walk_anchor(search, anchor_key(head_anchor, static_cast<unsigned char>(text[0])));
        walk_anchor(search, anchor_key(tail_anchor, static_cast<unsigned char>(text[length - 1])));
    }
    walk_anchor(search, anchor_key(length_anchor, length));
    walk_grams(search, *search.plain);
    if (search.index.far_distance_count > 0) walk_far_pairs(search, *search.plain);
}

bool try_from_trie(void* context, std::uint32_t number) {
    auto& search = *static_cast<PatternSearch*>(context);
    const PatternEntry& pattern = search.index.patterns[number];
    return pattern_fits(pattern, search.answer) && fitting_pattern_matches(search, pattern);
}

// The steps of a pattern the trie is about to try, fetched while the others of its
// level are reached.
void prefetch_steps(void* context, std::uint32_t number) {
    const auto& search = *static_cast<const PatternSearch*>(context);
    __builtin_prefetch(search.index.patterns[number].steps);
}

// The patterns before the earliest match so far, tried in their order.
void try_in_turn(PatternSearch& search) {
    std::uint32_t end = std::min(search.first, search.index.pattern_count);
    for (std::uint32_t number = 0; number < end; ++number) {
        const PatternEntry& pattern = search.index.patterns[number];
        if (pattern_fits(pattern, search.answer) && fitting_pattern_matches(search, pattern)) {
            search.first = number;
            return;
        }
    }
}

// The trie, walked within a budget of nodes for the answer: where the answer holds
// the beginnings of most segments (the worst case of the README) the walk would
// visit several nodes for each pattern, so past about one for every two patterns
// it stops, and the patterns before the earliest match so far are tried in turn.
void walk_segments(PatternSearch& search) {
    if (trie_is_empty(search.index.trie)) return;
    if (!search.positions_known) {
        load_positions(answer_positions, search.answer.text(), search.answer.length);
        search.positions_known = true;
    }
    TrieWalk walk{answer_positions,
                  reinterpret_cast<const unsigned char*>(search.answer.text()),
                  *search.plain,
                  search.first,
                  try_from_trie,
                  &search,
                  reinterpret_cast<const char*>(search.index.patterns),
                  sizeof(PatternEntry),
                  prefetch_steps,
                  0,
                  trie_budget_base + search.index.pattern_count / 2};
    bool finished = walk_trie(search.index.trie, walk);
    search.index.visits += walk.visits;
    search.first = walk.first;
    if (!finished) try_in_turn(search);
}

} // namespace

AnswerTally* first_matching_pattern(PatternIndex& index, const char* folded, std::size_t length) {
    if (index.pattern_count == 0) return nullptr;
    FoldedAnswer answer{folded, length};
    ++index.lookups;
    PatternSearch search{index, answer, UINT32_MAX, 0, 0, false, false, nullptr};
    if (index.pattern_count <= linear_limit()) {
        try_in_turn(search);
    } else {
        // The bucket walks look at the answer's characters first; a walk of the trie
        // alone needs them only for the patterns it tries.
        if (index.unanchored != nullptr || index.anchor_filter != nullptr) {
            search.pairs = answer_pairs(answer.text(), answer.length);
            search.characters = answer_characters(answer.text(), answer.length);
            search.known = true;
        }
        // The places of the answer's plain characters, found once for both walks.
        thread_local std::vector<std::uint32_t> plain;
        plain.clear();
        for (std::size_t i = 0; i < length; ++i)
            if (is_plain(folded[i])) plain.push_back(static_cast<std::uint32_t>(i));
        search.plain = &plain;
        walk_bucket(search, index.unanchored);
        if (index.anchor_filter != nullptr) walk_anchors(search);
        walk_segments(search);
    }
    return search.first == UINT32_MAX ? nullptr : index.patterns[search.first].entry;
}

bool is_pattern(const char* text, std::size_t length) {
    return std::memchr(text, '*', length) != nullptr || std::memchr(text, '@', length) != nullptr;
}

void take_pattern(PatternIndex& index, AnswerTally* entry, std::size_t length, std::uint64_t hash,
                  bool may_repeat) {
    const char* text = entry->text;
    auto stars = static_cast<std::size_t>(std::count(text, text + length, '*'));
    auto ats = static_cast<std::size_t>(std::count(text, text + length, '@'));
    auto min_length = static_cast<std::uint32_t>(length - stars);
    if (index.wildcard_floor != 0 && min_length >= index.wildcard_floor - 1) return;
    if (may_repeat) {
        if (table_find(index.pattern_texts, hash, [&](void* record) {
                return equals_ignoring_case(static_cast<AnswerTally*>(record)->text, text);
            }) != nullptr)
            return;
        table_insert(index.pattern_texts, hash, entry);
    }
    if (stars > 0 && stars + ats == length) index.wildcard_floor = min_length + 1;
    add_pattern(index, entry, length, min_length);
}
