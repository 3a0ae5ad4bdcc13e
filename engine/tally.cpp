// The tally model: the questionnaires in the order met, for each the users
// counted and, per question, the answer entries in list order with their counts.
// This unit keeps the lists and answers the model's questions; the memory comes
// from tally_storage, the lookups from pointer_table and answer_index.
//
// Why so: the lists keep the order in which the report shows entries (template
// patterns first, then answers as met), while the tables and the index make each
// lookup cost about one probe whatever the list's length. A question's list is
// the entry array of its index, and the index is made on the question's first
// entry: a questionnaire record is 56 bytes, an entry 24 and its text
// (bench/README.md has what a damaged file of one questionnaire per line
// costs).
//
// Invariants: records are only appended; which thread may touch which fields
// while the answer counter runs is written at QuestionnaireTally (tally.h);
// reset_tally_model forgets the whole model and the calling thread's storage.
#include "engine/tally.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/pattern_index.h"
#include "engine/tally_storage.h"
#include "engine/text_hash.h"
#include "engine/word_bytes.h"

TallyList tally_list;
const AnswerIndex QuestionIndexes::no_answer_index{};

namespace {

// The question's index, or null before its first entry.
AnswerIndex* index_of(QuestionnaireTally* tally, int question) {
    return tally->answer_index.find(question);
}

// The question's index, made on the first call: the first is kept in the record
// itself, the second makes the array of one pointer per question.
// It is an array of pointers, as sizeof(AnswerIndex*) intends.
// NOLINTBEGIN(bugprone-sizeof-expression)
AnswerIndex& index_to_change(QuestionnaireTally* tally, int question) {
    QuestionIndexes& indexes = tally->answer_index;
    if (AnswerIndex* index = indexes.find(question)) return *index;
    auto index = static_cast<AnswerIndex*>(zeroed_storage(sizeof(AnswerIndex)));
    if (indexes.answered == 0) {
        indexes.only = index;
    } else {
        if (indexes.single()) {
            AnswerIndex* first = indexes.only;
            indexes.made =
                static_cast<AnswerIndex**>(zeroed_storage(tally_questions * sizeof(AnswerIndex*)));
            indexes.made[std::countr_zero(indexes.answered)] = first;
        }
        indexes.made[question] = index;
    }
    indexes.answered |= std::uint32_t{1} << question;
    return *index;
}
// NOLINTEND(bugprone-sizeof-expression)

// A name field as one word: its characters up to the NUL, the rest zero.
std::uint64_t name_key(const char* name) {
    return load_partial_word(name, strnlen(name, 8));
}

std::uint64_t name_hash(void* record) {
    return word_hash(name_key(static_cast<QuestionnaireTally*>(record)->name));
}

// A new entry at the end of the question's list, and in its index. Its text
// follows it in memory, so that a lookup that compares the text and counts the
// entry mostly waits for one cache line, not two. Out of line: new answers are
// the rarer case of the counting loop. Only a template entry (from_template) may
// repeat an earlier entry's text.
[[gnu::noinline]] AnswerTally* add_answer(AnswerIndex& index, const char* text, std::size_t length,
                                          bool matched_before, bool from_template,
                                          std::uint64_t hash) {
    auto entry = static_cast<AnswerTally*>(zeroed_storage(sizeof(AnswerTally) + length + 1));
    std::memcpy(entry->text, text, length);
    index_new_entry(index, entry, length, matched_before, from_template, hash);
    return entry;
}

// Whether a lookup adds an entry: never, when none matches, or always (even then
// the match is looked for, to know whether the new entry is the first match of
// its own text).
enum class Adding { never, unmatched, always };

// The first entry matching the answer, or the entry added as adding says.
AnswerTally* look_up_answer(QuestionnaireTally* tally, int question, const char* text,
                            std::size_t length, Adding adding, AnswerWords& answer) {
    AnswerIndex* index = index_of(tally, question);
    AnswerTally* found = index != nullptr ? resolve_answer(*index, answer) : nullptr;
    if (adding == Adding::never || (found != nullptr && adding == Adding::unmatched)) return found;
    return add_answer(index_to_change(tally, question), text, length, found != nullptr,
                      adding == Adding::always, answer.hash);
}

AnswerTally* look_up_answer(QuestionnaireTally* tally, int question, const char* text,
                            std::size_t length, Adding adding) {
    AnswerWords answer;
    load_answer(answer, text, length);
    return look_up_answer(tally, question, text, length, adding, answer);
}

void count_entry(AnswerTally* entry, bool male, bool paid) {
    ++entry->total;
    if (male) ++entry->male;
    if (paid) ++entry->paid;
}

} // namespace

void reset_tally_model() {
    reset_tally_storage();
    tally_list = TallyList{};
    file_patterns_from_first = false;
}

QuestionnaireTally* find_questionnaire(const char* name) {
    std::uint64_t key = name_key(name);
    return static_cast<QuestionnaireTally*>(
        table_find(tally_list.index, word_hash(key), [key](void* record) {
            return name_key(static_cast<QuestionnaireTally*>(record)->name) == key;
        }));
}

QuestionnaireTally* find_or_add_questionnaire(const char* name) {
    if (QuestionnaireTally* found = find_questionnaire(name)) return found;
    auto tally = static_cast<QuestionnaireTally*>(zeroed_storage(sizeof(QuestionnaireTally)));
    std::memcpy(tally->name, name, strnlen(name, 8));
    if (tally_list.tail == nullptr)
        tally_list.head = tally;
    else
        tally_list.tail->next = tally;
    tally_list.tail = tally;
    table_insert(tally_list.index, name_hash(tally), tally, name_hash);
    return tally;
}

AnswerTally* find_answer(QuestionnaireTally* tally, int question, const char* answer) {
    return look_up_answer(tally, question, answer, std::strlen(answer), Adding::never);
}

AnswerTally* find_or_add_answer(QuestionnaireTally* tally, int question, const char* text) {
    return look_up_answer(tally, question, text, std::strlen(text), Adding::unmatched);
}

AnswerTally* find_or_add_answer(QuestionnaireTally* tally, int question, const char* text,
                                std::size_t length) {
    return look_up_answer(tally, question, text, length, Adding::unmatched);
}

AnswerTally* add_pattern_entry(QuestionnaireTally* tally, int question, const char* text) {
    return look_up_answer(tally, question, text, std::strlen(text), Adding::always);
}

void tally_answer(QuestionnaireTally* tally, int question, const char* text, std::size_t length,
                  bool male, bool paid) {
    count_entry(look_up_answer(tally, question, text, length, Adding::unmatched), male, paid);
}

AnswerIndex& question_index_to_count(QuestionnaireTally* tally, int question) {
    return index_to_change(tally, question);
}

void tally_answer_in(AnswerIndex& index, const char* text, std::size_t length, bool male, bool paid,
                     std::uint64_t hash) {
    AnswerWords answer;
    load_words(answer, text, length);
    answer.hash = hash;
    AnswerTally* found = resolve_answer(index, answer);
    count_entry(found != nullptr ? found : add_answer(index, text, length, false, false, hash),
                male, paid);
}

bool user_seen(QuestionnaireTally* tally, const char* user_id) {
    return user_seen(tally, user_id, std::strlen(user_id));
}

bool user_seen(QuestionnaireTally* tally, const char* user_id, std::size_t length) {
    if (length > longest_user_id) return false;
    return seen_contains(tally->seen_users, user_id, length, exact_hash(user_id, length));
}

void add_seen_user(QuestionnaireTally* tally, const char* user_id) {
    add_seen_user(tally, user_id, strnlen(user_id, longest_user_id));
}

void add_seen_user(QuestionnaireTally* tally, const char* user_id, std::size_t length) {
    if (length > longest_user_id) length = longest_user_id;
    seen_insert(tally->seen_users, user_id, length, exact_hash(user_id, length));
}
