#include "engine/tally.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts_of(QuestionnaireTally* tally, int question) {
    std::vector<std::string> texts;
    for (AnswerTally* entry : question_entries(*tally, question)) texts.push_back(entry->text);
    return texts;
}

TEST(Tally, QuestionnairesAreFoundByExactNameInCreationOrder) {
    EXPECT_EQ(find_questionnaire("POLL1   "), nullptr);
    QuestionnaireTally* upper = find_or_add_questionnaire("POLL1   ");
    QuestionnaireTally* mixed = find_or_add_questionnaire("Poll1   ");
    QuestionnaireTally* shorter = find_or_add_questionnaire("POLL1");
    EXPECT_NE(upper, mixed);
    EXPECT_NE(upper, shorter);
    EXPECT_EQ(find_or_add_questionnaire("POLL1   "), upper);
    EXPECT_EQ(find_questionnaire("Poll1   "), mixed);
    EXPECT_STREQ(mixed->name, "Poll1   ");
    EXPECT_EQ(tally_list.head, upper);
    EXPECT_EQ(upper->next, mixed);
    EXPECT_EQ(mixed->next, shorter);
    EXPECT_EQ(tally_list.tail, shorter);
}

// Each question keeps its own index whatever order the questions are answered
// in, through the change from one index to the array of them.
TEST(Tally, QuestionsAnsweredInAnyOrderKeepTheirOwnEntries) {
    QuestionnaireTally* tally = find_or_add_questionnaire("ORDER");
    const int order[] = {19, 3, 7, 0, 12, 1, 18, 5, 9, 2, 15, 4, 11, 6, 17, 8, 13, 10, 16};
    int answered = 0;
    for (int question : order) {
        find_or_add_answer(tally, question, ("first " + std::to_string(question)).c_str());
        ++answered;
        EXPECT_EQ(std::popcount(tally->answer_index.answered), answered);
        for (int i = 0; i < 19; ++i) {
            std::vector<std::string> expected;
            if (i < answered) expected = {"first " + std::to_string(order[i])};
            ASSERT_EQ(texts_of(tally, order[i]), expected) << order[i] << " after " << question;
        }
    }
    EXPECT_TRUE(texts_of(tally, 14).empty()); // never answered
    for (int question : order)
        find_or_add_answer(tally, question, ("second " + std::to_string(question)).c_str());
    for (int question : order)
        EXPECT_EQ(texts_of(tally, question),
                  (std::vector<std::string>{"first " + std::to_string(question),
                                            "second " + std::to_string(question)}));
}

TEST(Tally, CountedUsersArePerQuestionnaireAndCaseSensitive) {
    QuestionnaireTally* food = find_or_add_questionnaire("FOOD    ");
    QuestionnaireTally* pets = find_or_add_questionnaire("PETS    ");
    add_seen_user(food, "SYSOP");
    EXPECT_TRUE(user_seen(food, "SYSOP"));
    EXPECT_FALSE(user_seen(food, "Sysop"));
    EXPECT_FALSE(user_seen(pets, "SYSOP"));
    add_seen_user(food, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"); // 29 characters, the longest
    EXPECT_TRUE(user_seen(food, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"));
    EXPECT_FALSE(user_seen(food, "ABCDEFGHIJKLMNOPQRSTUVWXYZ12"));   // a prefix is another ID
    EXPECT_FALSE(user_seen(food, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234")); // longer than any ID
    EXPECT_EQ(seen_count(food->seen_users), 2u);
    // Enough users for the table to grow several times: all still found.
    for (int i = 0; i < 100; ++i) add_seen_user(pets, ("user" + std::to_string(i)).c_str());
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(user_seen(pets, ("user" + std::to_string(i)).c_str()));
    EXPECT_FALSE(user_seen(pets, "user100"));
    EXPECT_FALSE(user_seen(pets, "use"));
}

// IDs on both sides of the longest that a slot holds itself (longer ones are
// kept as copies): each is found after the table grew many times, and an ID of
// the same length that differs in its last byte or first byte is not.
TEST(Tally, CountedUsersOfEveryLengthAreFoundAfterGrowing) {
    QuestionnaireTally* tally = find_or_add_questionnaire("LENGTHS ");
    auto id = [](std::size_t length, int i, char last) {
        std::string text = std::to_string(i) + std::string(longest_user_id, '_');
        text.resize(length);
        text.back() = last;
        return text;
    };
    for (int i = 0; i < 300; ++i)
        for (std::size_t length = 4; length <= longest_user_id; ++length)
            add_seen_user(tally, id(length, i, 'a').data(), length);
    for (int i = 0; i < 300; ++i)
        for (std::size_t length = 4; length <= longest_user_id; ++length) {
            EXPECT_TRUE(user_seen(tally, id(length, i, 'a').data(), length)) << length << ' ' << i;
            EXPECT_FALSE(user_seen(tally, id(length, i, 'b').data(), length)) << length;
            std::string first_differs = id(length, i, 'a');
            first_differs[0] = 'x';
            EXPECT_FALSE(user_seen(tally, first_differs.data(), length)) << length;
        }
}

TEST(Tally, TemplatePatternsComeFirstAndTheEarlierPatternWins) {
    QuestionnaireTally* tally = find_or_add_questionnaire("FAVFOOD ");
    for (const char* pattern : {"y*", "n*", "*", "y*"}) add_pattern_entry(tally, 2, pattern);
    EXPECT_EQ(texts_of(tally, 2), (std::vector<std::string>{"y*", "n*", "*", "y*"}));
    const QuestionEntries entries = question_entries(*tally, 2);
    EXPECT_EQ(find_or_add_answer(tally, 2, "Yes"), entries[0]);
    EXPECT_EQ(find_or_add_answer(tally, 2, "no"), entries[1]);
    EXPECT_EQ(find_or_add_answer(tally, 2, "maybe"), entries[2]);
    EXPECT_EQ(texts_of(tally, 2).size(), 4u);
    EXPECT_TRUE(question_entries(*tally, 3).empty());
}

TEST(Tally, UnmatchedAnswersBecomeEntriesThatCatchLaterAnswers) {
    QuestionnaireTally* tally = find_or_add_questionnaire("Q       ");
    AnswerTally* pizza = find_or_add_answer(tally, 0, "Pizza");
    EXPECT_EQ(find_or_add_answer(tally, 0, "PIZZA"), pizza);
    AnswerTally* any_one = find_or_add_answer(tally, 0, "@");
    EXPECT_EQ(find_or_add_answer(tally, 0, "x"), any_one);
    EXPECT_EQ(find_or_add_answer(tally, 0, "@"), any_one);
    AnswerTally* burger = find_or_add_answer(tally, 0, "burger");
    EXPECT_EQ(find_or_add_answer(tally, 0, "b"), any_one);
    EXPECT_EQ(find_or_add_answer(tally, 0, "Burger"), burger);
    EXPECT_EQ(texts_of(tally, 0), (std::vector<std::string>{"Pizza", "@", "burger"}));
}

// Answers are taken from within a line: only their own bytes count, whatever
// follows them, and each entry keeps a copy of its text.
TEST(Tally, AnswersWithinALineEndAtTheirLength) {
    QuestionnaireTally* tally = find_or_add_questionnaire("LINE    ");
    const char line[] = "Pizza PIZZA pizza! abcdefgh ABCDEFGHI abcdefghi";
    struct Case {
        std::size_t at, length;
        int entry; // the entry, in list order, that the answer counts toward
    } cases[] = {{0, 5, 0},  {6, 5, 0},  {12, 6, 1}, {12, 5, 0}, {19, 8, 2},
                 {28, 8, 2}, {28, 9, 3}, {38, 9, 3}, {5, 0, 4},  {0, 0, 4}};
    for (const Case& c : cases) {
        AnswerTally* counted = find_or_add_answer(tally, 0, line + c.at, c.length);
        std::vector<std::string> texts = texts_of(tally, 0);
        ASSERT_LT(c.entry, static_cast<int>(texts.size())) << "answer at " << c.at;
        AnswerTally* expected = question_entries(*tally, 0)[static_cast<std::uint32_t>(c.entry)];
        EXPECT_EQ(counted, expected) << "answer at " << c.at << " of length " << c.length;
    }
    EXPECT_EQ(texts_of(tally, 0),
              (std::vector<std::string>{"Pizza", "pizza!", "abcdefgh", "ABCDEFGHI", ""}));
}

// However often an answer comes back, in whatever letter case, the model keeps
// nothing more for it: its memory grows with the different answers only.
TEST(Tally, RepeatedAnswersAddNothing) {
    QuestionnaireTally* tally = find_or_add_questionnaire("REPEAT  ");
    for (const char* pattern : {"y*", "n*", "1", "*pizza*"}) add_pattern_entry(tally, 0, pattern);
    const char* answers[] = {"yes", "No", "1", "Pizza please", "maybe", "Yes", "later"};
    for (const char* answer : answers) find_or_add_answer(tally, 0, answer);
    const std::size_t entries = texts_of(tally, 0).size();
    const std::size_t remembered = tally->answer_index[0].resolved.size;
    for (int round = 0; round < 3; ++round)
        for (const char* answer : {"YES", "no", "1", "PIZZA PLEASE", "Maybe", "yEs", "LATER"})
            find_or_add_answer(tally, 0, answer);
    EXPECT_EQ(texts_of(tally, 0).size(), entries);
    EXPECT_EQ(tally->answer_index[0].resolved.size, remembered);
}

} // namespace
