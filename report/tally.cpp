/*
 * Keeps the tally model: questionnaires in order of first arrival, and under each one the answer
 * entries of its questions and the users already counted. Records are chained on lists that keep
 * that order, while hash tables of pointers to the same records make lookups quick. A caller gets
 * a questionnaire by name first, then hands it to the answer and user functions. An answer belongs
 * to the earliest entry that fits it, either by equal text apart from case or by a pattern, so the
 * order in which entries are added decides where answers are counted.
 */
#include "report/tally.h"

#include <cstdlib>
#include <cstring>

#include "report/status_windows.h"
#include "report/wildcard.h"

TallyList tally_list;
bool force_new_answers;

void* allocate_or_error(std::size_t size) {
    // malloc may return null for a size of zero; asking for one byte makes null mean failure only.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) show_error_and_exit("      OUT OF MEMORY ERROR!");
    return memory;
}

namespace {

// Records and texts come from large blocks: they are never released, and one
// malloc per record would cost more than the record itself.
constexpr std::size_t storage_block_size = 256 * 1024;
// Next free byte of the current block; storage_left bytes from here on are unused.
char* storage_next;
std::size_t storage_left;

void* zeroed_storage(std::size_t size) {
    // Rounded up to a multiple of 8 so that the next record starts aligned: 13 becomes 16.
    size = (size + 7) & ~std::size_t{7};
    void* memory;
    // More than 32 KiB gets an allocation of its own, so giving up the rest of a block for a new
    // one wastes less than 32 KiB.
    if (size > storage_block_size / 8) {
        memory = allocate_or_error(size);
    } else {
        if (size > storage_left) {
            storage_next = static_cast<char*>(allocate_or_error(storage_block_size));
            storage_left = storage_block_size;
        }
        memory = storage_next;
        storage_next += size;
        storage_left -= size;
    }
    // Callers rely on the zeros: links start as null, counters as 0, and copied text is already
    // terminated.
    return std::memset(memory, 0, size);
}

char* stored_copy(const char* text, std::size_t length) {
    char* copy = static_cast<char*>(zeroed_storage(length + 1));
    std::memcpy(copy, text, length);
    return copy;
}

// The tables take a slot from the low bits, and multiplication carries bits only upwards; the
// shifts bring the high bits back down so that they matter too.
std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ULL;
    h ^= h >> 32;
    return h;
}

// Reads no byte past length; the missing ones count as zero.
std::uint64_t load_word(const char* data, std::size_t length) {
    std::uint64_t word = 0;
    std::memcpy(&word, data, length < 8 ? length : 8);
    return word;
}

// The eight bytes with ASCII capitals turned into small letters.
std::uint64_t fold_word(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    // Bit 7 is cleared first so that no sum carries into the next byte. Adding 63 sets bit 7 from
    // 'A' (65) upwards, adding 37 sets it from '[' (91) upwards, so only 'A' to 'Z' have the first
    // without the second. Bytes that had bit 7 already are left alone. The mark 0x80 shifted by 2
    // is 0x20, which turns 0x41 into 0x61.
    std::uint64_t low7 = word & (0x7f * ones);
    std::uint64_t from_a = low7 + (0x80 - 'A') * ones;
    std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ones;
    std::uint64_t upper = from_a & ~past_z & ~word & (0x80 * ones);
    return word | (upper >> 2);
}

// With fold set, this must fold the same letters as equal_folded, or equal texts would get
// different hashes and never be found. The length goes into the start value because the last word
// is padded with zeros.
template <bool fold> std::uint64_t hash_text(const char* text, std::size_t length) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ length;
    for (std::size_t at = 0;; at += 8) {
        std::uint64_t word = load_word(text + at, length - at);
        if constexpr (fold) word = fold_word(word);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 29;
        // Length 8 stops after one word and 16 after two; an empty text still hashes one zero
        // word.
        if (length - at <= 8) break;
    }
    return mix(h);
}

bool equal_folded(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// Walks from the hash's own slot to the first empty one. This ends because table_insert keeps a
// quarter of the slots free, and it misses nothing because records are never removed. The capacity
// must be a power of two for the mask to work.
template <typename Match>
void* table_find(const PointerTable& table, std::uint64_t hash, Match match) {
    if (table.capacity == 0) return nullptr;
    std::size_t mask = table.capacity - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const PointerTable::Slot& slot = table.slots[i];
        if (slot.record == nullptr) return nullptr;
        if (slot.hash == hash && match(slot.record)) return slot.record;
    }
}

void table_place(PointerTable& table, std::uint64_t hash, void* record) {
    std::size_t mask = table.capacity - 1;
    std::size_t i = hash & mask;
    while (table.slots[i].record != nullptr) i = (i + 1) & mask;
    table.slots[i] = {hash, record};
}

// Each record is placed anew, since a wider mask can give it another slot; the stored hashes spare
// reading the records again.
void table_grow(PointerTable& table) {
    PointerTable bigger{};
    bigger.capacity = table.capacity == 0 ? 16 : table.capacity * 2;
    std::size_t bytes = bigger.capacity * sizeof(PointerTable::Slot);
    bigger.slots =
        static_cast<PointerTable::Slot*>(std::memset(allocate_or_error(bytes), 0, bytes));
    for (std::size_t i = 0; i < table.capacity; ++i)
        if (table.slots[i].record != nullptr)
            table_place(bigger, table.slots[i].hash, table.slots[i].record);
    std::free(table.slots);
    bigger.size = table.size;
    table = bigger;
}

// The record must not be in the table yet.
void table_insert(PointerTable& table, std::uint64_t hash, void* record) {
    // Grows beyond three quarters full: with 16 slots the 12th record still fits (48 is not above
    // 48), the 13th doubles the table. An empty table gets its first 16 slots here.
    if ((table.size + 1) * 4 > table.capacity * 3) table_grow(table);
    table_place(table, hash, record);
    ++table.size;
}

// A name field as one word: its characters up to the NUL, the rest zero.
std::uint64_t name_key(const char* name) {
    // Equal keys mean equal names, so comparing keys is the whole comparison. Characters after the
    // eighth are ignored, and case counts.
    return load_word(name, strnlen(name, 8));
}

// An answer already placed, with its case-folded text after the record.
struct MemoEntry {
    AnswerTally* entry;
    std::size_t length;
    const char* folded() const { return reinterpret_cast<const char*>(this + 1); }
};

// The answer must not be in the memo yet; find_answer calls this only after its memo lookup
// failed.
void remember_answer(AnswerIndex& index, std::uint64_t hash, const char* answer, std::size_t length,
                     AnswerTally* entry) {
    auto memo = static_cast<MemoEntry*>(zeroed_storage(sizeof(MemoEntry) + length + 1));
    memo->entry = entry;
    memo->length = length;
    char* folded = reinterpret_cast<char*>(memo + 1);
    for (std::size_t i = 0; i < length; ++i) folded[i] = static_cast<char>(ascii_lower(answer[i]));
    table_insert(index.memo, hash, memo);
}

bool is_pattern(const char* text) {
    return std::strpbrk(text, "*@") != nullptr;
}

void index_answer(AnswerIndex& index, AnswerTally* entry) {
    // The place among the question's entries, patterns and literals together; find_answer compares
    // these to let the earlier entry win.
    entry->order = index.count++;
    if (is_pattern(entry->text)) {
        if (index.wildcard_count == index.wildcard_capacity) {
            std::uint32_t capacity = index.wildcard_capacity == 0 ? 8 : index.wildcard_capacity * 2;
            // NOLINTBEGIN(bugprone-sizeof-expression): an array of entry pointers
            auto grown =
                static_cast<AnswerTally**>(allocate_or_error(capacity * sizeof(AnswerTally*)));
            if (index.wildcard_count > 0)
                std::memcpy(grown, index.wildcards, index.wildcard_count * sizeof(AnswerTally*));
            // NOLINTEND(bugprone-sizeof-expression)
            std::free(index.wildcards);
            index.wildcards = grown;
            index.wildcard_capacity = capacity;
        }
        auto first = static_cast<unsigned char>(entry->text[0]);
        // 0 stands for a pattern that begins with a wildcard and so must be tried on every answer;
        // "Yes*" gets 'y'.
        entry->pattern_start = first == '*' || first == '@' ? 0 : ascii_lower(first);
        // Appending keeps the patterns in rising order, which lets find_answer stop at the first
        // one that is too late.
        index.wildcards[index.wildcard_count++] = entry;
        return;
    }
    std::size_t length = std::strlen(entry->text);
    std::uint64_t hash = hash_text<true>(entry->text, length);
    auto same_text = [&](void* record) {
        const char* text = static_cast<AnswerTally*>(record)->text;
        return text[length] == 0 && equal_folded(text, entry->text, length);
    };
    // Of equal literals only the first is indexed. A later one, added while force_new_answers was
    // set, stays on the list but lookups lead to the first.
    if (table_find(index.literals, hash, same_text) == nullptr)
        table_insert(index.literals, hash, entry);
}

} // namespace

void reset_tally_model() {
    tally_list = TallyList{};
    force_new_answers = false;
    // Forgetting the current block makes the next record start a new one.
    storage_next = nullptr;
    storage_left = 0;
}

QuestionnaireTally* find_questionnaire(const char* name) {
    std::uint64_t key = name_key(name);
    return static_cast<QuestionnaireTally*>(
        table_find(tally_list.index, mix(key), [&](void* record) {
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
    table_insert(tally_list.index, mix(name_key(tally->name)), tally);
    return tally;
}

// Tries the memo, then the literals, then the patterns added before the literal that was found.
// With "A*" added first and "apple" second by force, "APPLE" finds the literal at order 1, but
// "A*" at order 0 is still tried and wins if it matches.
AnswerTally* find_answer(QuestionnaireTally* tally, int question, const char* answer) {
    AnswerIndex& index = tally->answer_index[question];
    std::size_t length = std::strlen(answer);
    std::uint64_t hash = hash_text<true>(answer, length);
    auto memo = static_cast<MemoEntry*>(table_find(index.memo, hash, [&](void* record) {
        auto memo = static_cast<MemoEntry*>(record);
        return memo->length == length && equal_folded(memo->folded(), answer, length);
    }));
    if (memo != nullptr) return memo->entry;

    auto found = static_cast<AnswerTally*>(table_find(index.literals, hash, [&](void* record) {
        const char* text = static_cast<AnswerTally*>(record)->text;
        return text[length] == 0 && equal_folded(text, answer, length);
    }));
    // Such an entry was added after a lookup of its text found nothing, so no earlier pattern can
    // claim it.
    if (found != nullptr && found->unmatched_before) return found;
    // Without a literal, every pattern is a candidate.
    std::uint32_t before = found != nullptr ? found->order : index.count;
    unsigned char answer_start = ascii_lower(static_cast<unsigned char>(answer[0]));
    for (std::uint32_t i = 0; i < index.wildcard_count && index.wildcards[i]->order < before; ++i) {
        unsigned char start = index.wildcards[i]->pattern_start;
        // Spares the full match when a fixed first letter already differs.
        if (start != 0 && start != answer_start) continue;
        if (wildcard_match(answer, index.wildcards[i]->text)) {
            found = index.wildcards[i];
            break;
        }
    }
    // Only worth remembering when patterns had to be tried.
    if (found != nullptr && index.wildcard_count > 0 && index.wildcards[0]->order < before)
        remember_answer(index, hash, answer, length, found);
    return found;
}

AnswerTally* find_or_add_answer(QuestionnaireTally* tally, int question, const char* text) {
    if (!force_new_answers)
        if (AnswerTally* found = find_answer(tally, question, text)) return found;
    auto entry = static_cast<AnswerTally*>(zeroed_storage(sizeof(AnswerTally)));
    entry->text = stored_copy(text, std::strlen(text));
    // Records whether the lookup above was made; find_answer skips the earlier patterns only then.
    entry->unmatched_before = !force_new_answers;
    if (tally->answer_tail[question] == nullptr)
        tally->answer_head[question] = entry;
    else
        tally->answer_tail[question]->next = entry;
    tally->answer_tail[question] = entry;
    index_answer(tally->answer_index[question], entry);
    return entry;
}

bool user_seen(QuestionnaireTally* tally, const char* user_id) {
    return user_seen(tally, user_id, std::strlen(user_id));
}

bool user_seen(QuestionnaireTally* tally, const char* user_id, std::size_t length) {
    // An ID too long for the field cannot equal a stored one, and the check keeps seen[length]
    // inside the field.
    if (length >= sizeof SeenUser::user_id) return false;
    return table_find(tally->seen_index, hash_text<false>(user_id, length), [&](void* record) {
               const char* seen = static_cast<SeenUser*>(record)->user_id;
               return seen[length] == 0 && std::memcmp(seen, user_id, length) == 0;
           }) != nullptr;
}

void add_seen_user(QuestionnaireTally* tally, const char* user_id) {
    add_seen_user(tally, user_id, strnlen(user_id, sizeof SeenUser::user_id - 1));
}

// Does not look for the user first: the caller checks user_seen, or the user is listed twice.
void add_seen_user(QuestionnaireTally* tally, const char* user_id, std::size_t length) {
    auto user = static_cast<SeenUser*>(zeroed_storage(sizeof(SeenUser)));
    if (length > sizeof user->user_id - 1) length = sizeof user->user_id - 1;
    std::memcpy(user->user_id, user_id, length);
    if (tally->seen_tail == nullptr)
        tally->seen_head = user;
    else
        tally->seen_tail->next = user;
    tally->seen_tail = user;
    // Hashes the ID as stored, after any cut, so that the hash agrees with the text compared
    // later.
    table_insert(tally->seen_index, hash_text<false>(user->user_id, length), user);
}
