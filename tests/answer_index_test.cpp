// The pattern part of the answer index: entries that can never be the first
// match are left out, and every answer still lands where the plain walk of the
// list puts it.
#include "engine/answer_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/tally.h"
#include "engine/wildcard.h"

namespace {

AnswerTally* walk_for_answer(QuestionnaireTally* tally, int question, const char* answer) {
    for (AnswerTally* entry = tally->answer_head[question]; entry; entry = entry->next)
        if (wildcard_match(answer, entry->text)) return entry;
    return nullptr;
}

void add_patterns(QuestionnaireTally* tally, int question, const std::string* patterns,
                  std::size_t count, int copies) {
    force_new_answers = true;
    for (int copy = 0; copy < copies; ++copy)
        for (std::size_t i = 0; i < count; ++i)
            find_or_add_answer(tally, question, patterns[i].c_str());
    force_new_answers = false;
}

// Template lines repeated many times over: copies of a pattern (letter case
// aside) and patterns of '*' and '@' that an earlier one of fewer '@' covers are
// not taken in, so new answers walk one of each.
TEST(AnswerIndex, PatternsThatCanNeverMatchFirstAreLeftOut) {
    const std::string ats(38, '@');
    const std::string patterns[] = {
        "*" + ats + "*",
        "@*" + ats.substr(1) + "*",
        "*" + ats.substr(1) + "*@",
        "*" + ats + "*",
        "*PIZZA*",
        "*pizza*",
        "*Pizza*",
        ats + "@@",
        "*@@@@*@",
    };
    QuestionnaireTally* tally = find_or_add_questionnaire("WILDCARD");
    add_patterns(tally, 0, patterns, std::size(patterns), 200);
    // "*@{38}*", "*PIZZA*" and "*@@@@*@" (fewer '@'); the plain walk agrees.
    EXPECT_EQ(tally->answer_index[0].patterns->pattern_count, 3u);
    const std::string answers[] = {"no pizza", std::string(39, 'x'), "xxxx", "xxxxx",
                                   "PiZzA",    std::string(40, 'y')};
    for (const std::string& answer : answers) {
        AnswerTally* expected = walk_for_answer(tally, 0, answer.c_str());
        AnswerTally* counted = find_or_add_answer(tally, 0, answer.c_str());
        EXPECT_EQ(counted, expected != nullptr ? expected : tally->answer_tail[0]) << answer;
    }
}

// Random patterns with many copies and case variants, past the few that are tried
// in turn: the first match is the plain walk's.
TEST(AnswerIndex, LeftOutCopiesKeepTheFirstMatch) {
    std::mt19937 random(23);
    auto random_text = [&](const char* alphabet, int longest) {
        std::string text;
        for (int i = static_cast<int>(random() % (longest + 1)); i > 0; --i)
            text += alphabet[random() % std::char_traits<char>::length(alphabet)];
        return text;
    };
    QuestionnaireTally* tally = find_or_add_questionnaire("COPIES  ");
    std::string patterns[60];
    for (std::string& pattern : patterns) pattern = random_text("aAb@@**", 7);
    add_patterns(tally, 0, patterns, std::size(patterns), 3);
    for (int i = 0; i < 3000; ++i) {
        std::string answer = random_text("aAb@*", 9);
        AnswerTally* expected = walk_for_answer(tally, 0, answer.c_str());
        AnswerTally* counted = find_or_add_answer(tally, 0, answer.c_str());
        ASSERT_EQ(counted, expected != nullptr ? expected : tally->answer_tail[0]) << answer;
    }
}

} // namespace
