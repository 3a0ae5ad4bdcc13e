// The tally model: for every questionnaire met in the template or responses file,
// its 20 questions, each with an ordered list of answer entries and their counts,
// and the users already counted. Records are only ever appended, never released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/text_hash.h"

constexpr int tally_questions = 20;

// Open-addressing hash table of record pointers with their hashes. All zero is an
// empty table; its slots are allocated on the first insert.
struct PointerTable {
    struct Slot {
        std::uint64_t hash;
        void* record;
    };
    Slot* slots;
    std::size_t capacity; // a power of two, or 0
    std::size_t size;
};

struct AnswerTally {
    AnswerTally* next;
    char* text; // the pattern or answer that created the entry
    std::int64_t total;
    std::int64_t male; // responses whose sex code is not "F"
    std::int64_t paid; // responses whose payment code is "P"
};

// An entry whose text has '*' or '@', with what an answer needs before the match is
// worth trying: a length from min_length to max_length, the pattern's first and last
// characters (folded to lower case) when they are plain ones, else 0, and every pair
// of neighbouring plain characters (a bit of 64 for each pair), and every plain
// character.
struct PatternEntry {
    AnswerTally* entry;
    std::uint64_t pairs;
    std::uint64_t characters; // a bit of 64 for each plain character
    std::uint32_t min_length; // characters other than '*'
    std::uint32_t max_length; // min_length without '*', else no limit
    unsigned char first;
    unsigned char last;
};

// The numbers (places among a question's pattern entries, rising) of the
// patterns that share one anchor: a feature that every answer they match has.
struct PatternBucket {
    std::uint64_t key;
    std::uint32_t* numbers;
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
struct AnswerIndex {
    PointerTable resolved; // case-folded text -> its first matching entry
    PatternEntry* patterns;
    std::uint32_t pattern_count;
    std::uint32_t pattern_capacity;
    PointerTable anchors;         // anchor key -> PatternBucket
    PatternBucket* unanchored;    // patterns of '*' and '@' only, or null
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

struct SeenUser {
    SeenUser* next;
    char user_id[30];
};

// Which thread owns what while the answer counter runs (report/answer_counter.h),
// from its start to the join in finish_answer_counter or stop_answer_counter:
// - the main thread: the questionnaire list (tally_list, next, name), the users
//   counted (seen_head, seen_tail, seen_index) and force_new_answers;
// - the counting thread: the answer lists and their index (answer_head,
//   answer_tail, answer_index) of every questionnaire, through tally_answer.
// A questionnaire is made by the main thread and reaches the counting thread
// only inside a chunk of answers handed over through the queue, which orders the
// making before every use there. Before the start and after the join the main
// thread owns everything. A new field belongs to one side; a field both sides
// need is a data race unless it travels through the queue. The storage that
// records and tables come from is thread-local (tally.cpp): each thread takes
// memory from blocks of its own, and a table that grew leaves its old room to
// the free list of the thread that grew it.
struct QuestionnaireTally {
    QuestionnaireTally* next;
    char name[9]; // exactly as read: letter case and blanks kept
    SeenUser* seen_head;
    SeenUser* seen_tail;
    AnswerTally* answer_head[tally_questions];
    AnswerTally* answer_tail[tally_questions];
    PointerTable seen_index;
    AnswerIndex answer_index[tally_questions];
};

struct TallyList {
    QuestionnaireTally* head;
    QuestionnaireTally* tail;
    PointerTable index; // by name
};

extern TallyList tally_list;

// While set, find_or_add_answer appends a new entry even when one matches (template
// patterns each get an entry of their own, in order).
extern bool force_new_answers;

// The questionnaire with exactly this name (at most 8 characters), or null.
QuestionnaireTally* find_questionnaire(const char* name);
QuestionnaireTally* find_or_add_questionnaire(const char* name);

// The first entry of question 0..19 whose text, read as a pattern, matches the
// answer; null when none does.
AnswerTally* find_answer(QuestionnaireTally* tally, int question, const char* answer);
AnswerTally* find_or_add_answer(QuestionnaireTally* tally, int question, const char* text);
// The same for an answer of length bytes, not NUL-ended (none of them NUL).
AnswerTally* find_or_add_answer(QuestionnaireTally* tally, int question, const char* text,
                                std::size_t length);

bool user_seen(QuestionnaireTally* tally, const char* user_id);
bool user_seen(QuestionnaireTally* tally, const char* user_id, std::size_t length);

// Appends the user-ID (at most its first 29 characters) to the counted users.
void add_seen_user(QuestionnaireTally* tally, const char* user_id);
void add_seen_user(QuestionnaireTally* tally, const char* user_id, std::size_t length);

// Counts one response with this answer: its entry (found or added) gains one in
// total, one among men unless the sex code is 'F', one among payers when the
// payment code is 'P'.
void tally_answer(QuestionnaireTally* tally, int question, const char* text, std::size_t length,
                  bool male, bool paid);
// The same with the answer's hash (answer_hash) worked out already.
void tally_answer(QuestionnaireTally* tally, int question, const char* text, std::size_t length,
                  bool male, bool paid, std::uint64_t hash);

// Hints that let lookups of answers given ahead overlap their waits for memory:
// the first fetches the table slot where the lookup begins, the second (some
// answers later, the slot at hand by then) the record it leads to.
void prefetch_answer_slot(const QuestionnaireTally* tally, int question, std::uint64_t hash);
void prefetch_answer_record(const QuestionnaireTally* tally, int question, std::uint64_t hash);

// Memory for the tally model; exhaustion ends the program in the error window, or
// throws std::bad_alloc on a thread that has set exhaustion_throws (a thread that
// cannot show the window leaves that to the main thread).
void* allocate_or_error(std::size_t size);
extern thread_local bool exhaustion_throws;
[[noreturn]] void show_out_of_memory();

// Forgets the whole tally model, so that one process can build a new one (fuzz
// targets); the caller releases the memory it took.
void reset_tally_model();
