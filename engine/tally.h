// The tally engine (engine/): reads the responses file from its end, applies the
// counting rules and builds the tally model below, with the catalogue of
// questionnaires and the template file's patterns. It knows no screen: it tells
// whoever runs it of progress and of a failure through engine_reports.h, and the
// report, qorptally and the template editor's preview all count through it.
//
// The tally model: for every questionnaire met in the template or responses file,
// its 20 questions, each with an ordered list of answer entries and their counts,
// and the users already counted. Records are only ever appended, never released.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/answer_index.h"
#include "engine/pointer_table.h"
#include "engine/seen_users.h"
#include "engine/text_hash.h"

constexpr int tally_questions = 20;

// 24 bytes and the text: the question's list is the array of its index
// (AnswerIndex::entries), so an entry needs no link of its own, and its text
// follows it in memory, so it needs no pointer to it either.
struct AnswerTally {
    std::int64_t total;
    std::int64_t male; // responses whose sex code is not "F"
    std::int64_t paid; // responses whose payment code is "P"
    // The pattern or answer that created the entry, NUL-ended, zero up to the
    // next multiple of 8 (a flexible array member, as g++ and clang take it).
    char text[];
};

static_assert(sizeof(AnswerTally) == 24);

// The index of each question, made when its first entry comes. While a single
// question has one, the record points at it; from the second on, at an array of
// one pointer per question: a questionnaire named in a damaged file and
// answered once costs its record and one index, and a lookup follows one
// pointer from the record whatever the questions answered. A question without
// entries reads as an empty index.
struct QuestionIndexes {
    union {
        AnswerIndex* only;  // while answered has at most one bit
        AnswerIndex** made; // then: by question, null where none
    };
    std::uint32_t answered; // bit q: question q has an index
    bool single() const { return (answered & (answered - 1)) == 0; }
    // The question's index, or null before its first entry.
    AnswerIndex* find(int question) const {
        if (single()) return answered == std::uint32_t{1} << question ? only : nullptr;
        return made[question];
    }
    const AnswerIndex& operator[](int question) const {
        const AnswerIndex* index = find(question);
        return index != nullptr ? *index : no_answer_index;
    }
    static const AnswerIndex no_answer_index;
};

// Which thread owns what while the answer counter runs (engine/answer_counter.h),
// from its start to the joins in finish_answer_counter or stop_answer_counter:
// - the main thread: the questionnaire list (tally_list, next, name), the users
//   counted (seen_users) and the questions' indexes themselves (answer_index:
//   which questions have one and where it is), made by question_index_to_count
//   before a question's first answer is handed over;
// - each counting thread: the answer entries and the inside of the index
//   (AnswerIndex) of the questions it counts, through tally_answer_in. Every
//   answer of one question goes to the same counting thread, in the order read,
//   so its entries are made and matched in that order; the threads share no
//   question.
// An index is made by the main thread and reaches a counting thread only inside
// a chunk of answers handed over through its queue, which orders the making
// before every use there; a counting thread reads no questionnaire record. Before
// the start and after the joins the main thread owns everything. A new field
// belongs to one side; a field both sides need is a data race unless it travels
// through the queue. The storage that records and tables come from is
// thread-local (tally_storage.cpp): each thread takes memory from blocks of its
// own, and a table that grew leaves its old space to the free list of the thread
// that grew it.
struct QuestionnaireTally {
    QuestionnaireTally* next;
    char name[9]; // exactly as read: letter case and blanks kept
    SeenUsers seen_users;
    QuestionIndexes answer_index;
};

static_assert(sizeof(QuestionnaireTally) == 56);

struct TallyList {
    QuestionnaireTally* head;
    QuestionnaireTally* tail;
    // The questionnaires by name: a slot holds the record's address and 16 bits
    // of the name's hash, so a name not met is mostly told apart in the slot, and
    // a name met is compared in the record its caller reads next.
    TaggedTable index;
};

extern TallyList tally_list;

// The entries of a question in list order: template patterns first, then the
// answers as met.
struct QuestionEntries {
    AnswerTally* const* first;
    std::uint32_t count;
    AnswerTally* const* begin() const { return first; }
    AnswerTally* const* end() const { return first + count; }
    bool empty() const { return count == 0; }
    AnswerTally* operator[](std::uint32_t i) const { return first[i]; }
    AnswerTally* back() const { return first[count - 1]; }
};

inline QuestionEntries question_entries(const QuestionnaireTally& tally, int question) {
    const AnswerIndex& index = tally.answer_index[question];
    return {index.entries, index.entry_count};
}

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
// A new entry at the end of the question's list even when one matches: template
// patterns each get an entry of their own, in order.
AnswerTally* add_pattern_entry(QuestionnaireTally* tally, int question, const char* text);

bool user_seen(QuestionnaireTally* tally, const char* user_id);
bool user_seen(QuestionnaireTally* tally, const char* user_id, std::size_t length);

// Adds the user-ID (at most its first 29 characters) to the counted users.
void add_seen_user(QuestionnaireTally* tally, const char* user_id);
void add_seen_user(QuestionnaireTally* tally, const char* user_id, std::size_t length);

// Counts one response with this answer: its entry (found or added) gains one in
// total, one among men unless the sex code is 'F', one among payers when the
// payment code is 'P'.
void tally_answer(QuestionnaireTally* tally, int question, const char* text, std::size_t length,
                  bool male, bool paid);

// The question's index, made now when it has none (for the answer counter, which
// counts into the index on another thread).
AnswerIndex& question_index_to_count(QuestionnaireTally* tally, int question);
// Counts as tally_answer does, into the question's index, with the answer's hash
// (answer_hash) worked out already; reads no questionnaire record.
void tally_answer_in(AnswerIndex& index, const char* text, std::size_t length, bool male, bool paid,
                     std::uint64_t hash);

// Forgets the whole tally model, so that one process can build a new one (fuzz
// targets); the caller releases the memory it took.
void reset_tally_model();
