#include "engine/tally_storage.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/tally.h"

namespace {

// A damaged responses file may name a new questionnaire on every line: each
// costs its record, its one user and its one answer, not storage for all 20
// questions (that was over 4 KB each, then about 1 KB with 20 list heads and
// tails and space for four users and four answers; about 330 bytes now, with
// a record of 56 bytes, its users' table of 64 and the question's index, table
// and entry array of 96).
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
    EXPECT_LT((storage_given() - before) / count, 400u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[0].entry_count, 1u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[1].entry_count, 0u);
}

} // namespace
