#include "engine/answer_counter.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/tally.h"
#include "support/reference_tally.h"
#include "support/tally_text.h"

namespace {

struct Given {
    int questionnaire;
    int question;
    std::string text;
    bool male;
    bool paid;
};

// Many distinct answers (the tables grow while the threads count), repeats in
// changed letter case, answers that a template entry or pattern catches, and
// answers that are patterns themselves: which later answers such an entry
// catches depends on the order in which a question's answers are counted.
std::vector<Given> random_answers() {
    std::mt19937 random(5);
    std::vector<Given> given;
    for (int i = 0; i < 60000; ++i) {
        std::string text = "answer " + std::to_string(random() % 20000);
        if (random() % 4 == 0) text = random() % 2 ? "Yes" : "nO wAy";
        if (random() % 8 == 0) text[0] = 'A';
        if (random() % 64 == 0) text = "answer " + std::to_string(random() % 100) + "*";
        given.push_back({static_cast<int>(random() % 3), static_cast<int>(random() % 20), text,
                         random() % 2 == 0, random() % 3 == 0});
    }
    return given;
}

// A fresh model with template patterns in the first questionnaire.
std::vector<QuestionnaireTally*> patterned_model() {
    reset_tally_model();
    std::vector<QuestionnaireTally*> tallies;
    for (int i = 0; i < 3; ++i)
        tallies.push_back(find_or_add_questionnaire(("POLL" + std::to_string(i)).c_str()));
    for (int q = 0; q < tally_questions; q += 2)
        for (const char* pattern : {"yes", "n*", "a*9"}) add_pattern_entry(tallies[0], q, pattern);
    return tallies;
}

// One thread, and two sharing the questions out: the entries of every question
// are made, matched and counted in the order given, as by the reference.
TEST(AnswerCounter, CountsAsTheReference) {
    std::vector<Given> given = random_answers();
    for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<QuestionnaireTally*> tallies = patterned_model();
        ReferenceTally reference = reference_of_model();
        for (const Given& g : given)
            reference_count_answer(reference, tallies[g.questionnaire]->name, g.question, g.text,
                                   g.male, g.paid);
        AnswerCounter* counter = start_answer_counter(threads);
        ASSERT_NE(counter, nullptr);
        for (const Given& g : given)
            count_later(counter, tallies[g.questionnaire], g.question, g.text.data(), g.text.size(),
                        g.male, g.paid);
        finish_answer_counter(counter);
        const std::string threaded = model_text(), expected = reference_text(reference);
        auto [at, ignored] =
            std::mismatch(threaded.begin(), threaded.end(), expected.begin(), expected.end());
        std::size_t from = static_cast<std::size_t>(at - threaded.begin());
        EXPECT_EQ(threaded.substr(from, 80), expected.substr(from, 80)) << "at byte " << from;
    }
}

// Stopping while chunks wait neither hangs nor counts past what was given.
TEST(AnswerCounter, StopsWithAnswersLeftUncounted) {
    for (int threads : {1, 2}) {
        reset_tally_model();
        QuestionnaireTally* tally = find_or_add_questionnaire("POLL");
        AnswerCounter* counter = start_answer_counter(threads);
        ASSERT_NE(counter, nullptr);
        const std::string text = "the same answer";
        for (int i = 0; i < 100000; ++i)
            count_later(counter, tally, i % 2, text.data(), text.size(), true, false);
        stop_answer_counter(counter);
        for (int question : {0, 1}) {
            const QuestionEntries entries = question_entries(*tally, question);
            EXPECT_LE(entries.empty() ? 0 : entries[0]->total, 50000);
        }
    }
}

// A process held to one processor (taskset, a container's share) counts on one
// thread, a second would only take turns with the first; so does a small file,
// whose one counting thread keeps up with the main thread.
TEST(AnswerCounter, OneProcessorOrASmallFileStartsOneCountingThread) {
    constexpr std::int64_t large = std::int64_t{1} << 30;
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    int held_to_one = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) held_to_one = counting_threads(large);
    }).join();
    EXPECT_EQ(held_to_one, 1);
    EXPECT_EQ(counting_threads(large), CPU_COUNT(&allowed) > 1 ? 2 : 1);
    EXPECT_EQ(counting_threads(10'000'000), 1);
}

} // namespace
