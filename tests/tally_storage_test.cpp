#include "engine/tally_storage.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/tally.h"

namespace {

// A damaged responses file may name a new questionnaire on every line: each
// costs its record, its one user and its one answer, not storage for all 20
// questions (that was over 4 KB each, then about 1 KB with 20 list heads and
// tails and space for four users and four answers, then about 265 bytes with a
// users' table and the question's answers' table and entry array). Now the
// user lies in the record, the entry in the question's index: the record 56,
// the index 40, the entry with its text 40, and the name's slots (8 bytes in a
// table at most three quarters full, with the tables it outgrew) about 32.
TEST(TallyStorage, AQuestionnaireCostsItsNameUserAndAnswersNotTwentyQuestions) {
    constexpr int count = 2000;
    std::size_t before = storage_given();
    for (int i = 0; i < count; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "Q%07d", i);
        QuestionnaireTally* tally = find_or_add_questionnaire(name);
        add_seen_user(tally, "u");
        tally_answer(tally, 0, "", 0, true, false);
    }
    std::printf("given %zu\n", (storage_given() - before) / count);
    EXPECT_LE((storage_given() - before) / count, 170u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[0].entry_count, 1u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[1].entry_count, 0u);
}

// When a table does not fit in the rest of a storage block, that rest goes to
// the free lists: later tables take it before a fresh block is touched (it was
// left unused to the end of the run).
TEST(TallyStorage, TheRestOfABlockThatATableDoesNotFitInServesLaterTables) {
    reset_tally_storage();
    constexpr std::size_t kib = 1024;
    auto first = static_cast<char*>(zeroed_storage(156 * kib)); // a fresh first block of 256 KiB
    char* rest = first + 156 * kib;
    char* end = first + 256 * kib;
    auto table = static_cast<char*>(zeroed_storage(128 * kib));
    EXPECT_TRUE(table < first || table >= end);
    for (std::size_t size : {64 * kib, 32 * kib}) { // the pieces of the 100 KiB left
        auto later = static_cast<char*>(zeroed_storage(size));
        EXPECT_GE(later, rest) << size;
        EXPECT_LE(later + size, end) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(later) % 64, 0u) << size;
    }
}

} // namespace
