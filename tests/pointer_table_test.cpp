// The tables that find records by hash (the pointer table of answers and
// questionnaires, the table of counted users): lookups stay short whatever the
// texts.
#include "engine/pointer_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/seen_users.h"
#include "engine/tally.h"
#include "engine/text_hash.h"

namespace {

// How far lookups walk in a table: the mean and the longest distance of its
// records from the slot where their lookup starts.
struct ProbeLengths {
    double mean;
    std::size_t longest;
};

// A table of answer entries without patterns: each record is an entry, its key
// the entry's text.
ProbeLengths probe_lengths(const TaggedTable& table) {
    std::size_t total = 0, longest = 0, mask = table.capacity - 1;
    for (std::size_t i = 0; i < table.capacity; ++i) {
        if (table.slots[i] == 0) continue;
        const char* text = static_cast<AnswerTally*>(tagged_record(table.slots[i]))->text;
        std::uint64_t hash = answer_hash(text, std::strlen(text));
        EXPECT_EQ(table.slots[i] >> 48, hash >> 48) << text;
        std::size_t distance = (i - (hash & mask)) & mask;
        total += distance;
        longest = std::max(longest, distance);
    }
    return {static_cast<double>(total) / static_cast<double>(table.size), longest};
}

ProbeLengths probe_lengths(const SeenUsers& users) {
    SeenSlots slots = seen_slots(users);
    std::size_t total = 0, longest = 0, mask = slots.count - 1;
    for (std::size_t i = 0; i < slots.count; ++i) {
        const SeenSlot& slot = slots.begin()[i];
        if (slot.stored_length == 0) continue;
        std::uint64_t hash = exact_hash(seen_user_id(slot), slot.stored_length - 1U);
        std::size_t distance = (i - (hash & mask)) & mask;
        total += distance;
        longest = std::max(longest, distance);
    }
    return {static_cast<double>(total) / static_cast<double>(seen_count(users)), longest};
}

// The text with bit 5 of its byte at place k flipped where bit k of bits is set:
// such texts shared a hash when the hash set bit 5 of every byte.
std::string flip_bits(std::string text, unsigned bits) {
    for (std::size_t k = 0; k < text.size() && k < 32; ++k)
        if ((bits >> k & 1) != 0) text[k] = static_cast<char>(text[k] ^ 0x20);
    return text;
}

// Answers of brackets and bars that differ only in bit 5 of some bytes, and
// user-IDs that differ so or in letter case only: all are different texts to
// their tables, and lookups stay short (they walked all of them).
TEST(PointerTable, TextsThatDifferInBitFiveSpreadOverTheTables) {
    QuestionnaireTally* tally = find_or_add_questionnaire("HOSTILE ");
    constexpr unsigned count = 20000;
    for (unsigned i = 0; i < count; ++i) {
        std::string answer = flip_bits("[\\]^[\\]^[\\]^[\\]^[\\]^", i);
        std::string user = flip_bits("SysOp[\\]^SysOp[\\]^Ab", i);
        tally_answer(tally, 0, answer.data(), answer.size(), true, false);
        add_seen_user(tally, user.data(), user.size());
    }
    EXPECT_EQ(tally->answer_index[0].entry_count, count);
    EXPECT_EQ(seen_count(tally->seen_users), count);
    for (unsigned i = 0; i < count; i += 97)
        EXPECT_TRUE(user_seen(tally, flip_bits("SysOp[\\]^SysOp[\\]^Ab", i).c_str())) << i;
    for (ProbeLengths probes :
         {probe_lengths(tally->answer_index[0].resolved), probe_lengths(tally->seen_users)}) {
        EXPECT_LT(probes.mean, 4.0);
        EXPECT_LT(probes.longest, 200u);
    }
}

} // namespace
