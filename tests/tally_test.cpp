#include "engine/tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/tally_storage.h"
#include "engine/wildcard.h"

namespace {

// The plain list walk that the indexes stand in for.
AnswerTally* walk_for_answer(QuestionnaireTally* tally, int question, const char* answer) {
    for (AnswerTally* entry = tally->answer_head[question]; entry; entry = entry->next)
        if (wildcard_match(answer, entry->text)) return entry;
    return nullptr;
}

std::vector<std::string> texts_of(QuestionnaireTally* tally, int question) {
    std::vector<std::string> texts;
    for (AnswerTally* entry = tally->answer_head[question]; entry; entry = entry->next)
        texts.push_back(entry->text);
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
    EXPECT_EQ(food->seen_users.size, 2u);
    // Enough users for the table to grow several times: all still found.
    for (int i = 0; i < 100; ++i) add_seen_user(pets, ("user" + std::to_string(i)).c_str());
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(user_seen(pets, ("user" + std::to_string(i)).c_str()));
    EXPECT_FALSE(user_seen(pets, "user100"));
    EXPECT_FALSE(user_seen(pets, "use"));
}

// A damaged responses file may name a new questionnaire on every line: each
// costs its record, its one user and its one answer, not storage for all 20
// questions (that was over 4 KB each).
TEST(Tally, AQuestionnaireCostsItsNameUserAndAnswersNotTwentyQuestions) {
    constexpr int count = 2000;
    std::size_t before = storage_given();
    for (int i = 0; i < count; ++i) {
        char name[9];
        std::snprintf(name, sizeof name, "Q%07d", i);
        QuestionnaireTally* tally = find_or_add_questionnaire(name);
        add_seen_user(tally, "u");
        tally_answer(tally, 0, "", 0, true, false);
    }
    EXPECT_LT((storage_given() - before) / count, 1200u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[0].entry_count, 1u);
    EXPECT_EQ(find_questionnaire("Q0000007")->answer_index[1].entry_count, 0u);
}

TEST(Tally, TemplatePatternsComeFirstAndTheEarlierPatternWins) {
    QuestionnaireTally* tally = find_or_add_questionnaire("FAVFOOD ");
    force_new_answers = true;
    for (const char* pattern : {"y*", "n*", "*", "y*"}) find_or_add_answer(tally, 2, pattern);
    force_new_answers = false;
    EXPECT_EQ(texts_of(tally, 2), (std::vector<std::string>{"y*", "n*", "*", "y*"}));
    AnswerTally* yes = tally->answer_head[2];
    EXPECT_EQ(find_or_add_answer(tally, 2, "Yes"), yes);
    EXPECT_EQ(find_or_add_answer(tally, 2, "no"), yes->next);
    EXPECT_EQ(find_or_add_answer(tally, 2, "maybe"), yes->next->next);
    EXPECT_EQ(texts_of(tally, 2).size(), 4u);
    EXPECT_EQ(tally->answer_head[3], nullptr);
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
        AnswerTally* expected = tally->answer_head[0];
        for (int i = 0; i < c.entry; ++i) expected = expected->next;
        EXPECT_EQ(counted, expected) << "answer at " << c.at << " of length " << c.length;
    }
    EXPECT_EQ(texts_of(tally, 0),
              (std::vector<std::string>{"Pizza", "pizza!", "abcdefgh", "ABCDEFGHI", ""}));
}

// However often an answer comes back, in whatever letter case, the model keeps
// nothing more for it: its memory grows with the different answers only.
TEST(Tally, RepeatedAnswersAddNothing) {
    QuestionnaireTally* tally = find_or_add_questionnaire("REPEAT  ");
    force_new_answers = true;
    for (const char* pattern : {"y*", "n*", "1", "*pizza*"}) find_or_add_answer(tally, 0, pattern);
    force_new_answers = false;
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

// Random patterns and answers over a small alphabet, so that literal entries,
// patterns and answers meet often: every answer must land where the plain walk
// of the list puts it. Some texts are long (past one 8-byte word, and past the
// longest line), and answers come back with their letter case changed.
TEST(Tally, IndexedLookupAgreesWithTheListWalk) {
    std::mt19937 random(20260101);
    const std::string alphabet = "aAzZ[{*@ "; // letters at both ends, and their neighbours
    auto random_length = [&] {
        switch (random() % 32) {
        case 0:
            return static_cast<int>(random() % 60 + 250);
        case 1:
        case 2:
        case 3:
            return static_cast<int>(random() % 30 + 11);
        default:
            return static_cast<int>(random() % 5 + (random() % 4 == 0 ? 6 : 0));
        }
    };
    auto random_text = [&](bool pattern) {
        std::string text;
        int length = random_length();
        for (int i = 0; i < length; ++i) {
            char c = alphabet[random() % (pattern ? alphabet.size() : 6)];
            if (!pattern && random() % 10 == 0) c = "*@"[random() % 2];
            text += c;
        }
        return text;
    };
    std::vector<std::string> asked;
    auto random_answer = [&] {
        if (asked.empty() || random() % 3 != 0) return asked.emplace_back(random_text(false));
        std::string again = asked[random() % asked.size()];
        for (char& c : again)
            if (random() % 2 == 0 && std::isalpha(static_cast<unsigned char>(c))) c ^= 0x20;
        return again;
    };
    QuestionnaireTally* tally = find_or_add_questionnaire("RANDOM  ");
    for (int question = 0; question < 20; ++question) {
        force_new_answers = true;
        int patterns = static_cast<int>(random() % 6);
        for (int i = 0; i < patterns; ++i)
            find_or_add_answer(tally, question, random_text(true).c_str());
        force_new_answers = false;
        asked.clear();
        for (int i = 0; i < 400; ++i) {
            std::string answer = random_answer();
            AnswerTally* expected = walk_for_answer(tally, question, answer.c_str());
            ASSERT_EQ(find_answer(tally, question, answer.c_str()), expected)
                << "question " << question << " answer '" << answer << "'";
            // Exactly the answer's bytes, with nothing readable after them.
            std::vector<char> bytes(answer.begin(), answer.end());
            const char* text = bytes.empty() ? "" : bytes.data();
            AnswerTally* counted = find_or_add_answer(tally, question, text, bytes.size());
            ASSERT_EQ(counted, expected != nullptr ? expected : tally->answer_tail[question]);
        }
        // The array of the question's entries is its list.
        const AnswerIndex& index = tally->answer_index[question];
        std::vector<AnswerTally*> listed;
        for (AnswerTally* entry = tally->answer_head[question]; entry; entry = entry->next)
            listed.push_back(entry);
        EXPECT_EQ(std::vector<AnswerTally*>(index.entries, index.entries + index.entry_count),
                  listed);
    }
}

// How far lookups walk in a table: the mean and the longest distance of its
// records from the slot where their lookup starts.
struct ProbeLengths {
    double mean;
    std::size_t longest;
};

ProbeLengths probe_lengths(const PointerTable& table) {
    std::size_t total = 0, longest = 0, mask = table.capacity - 1;
    for (std::size_t i = 0; i < table.capacity; ++i) {
        if (table.slots[i].record == nullptr) continue;
        std::size_t distance = (i - (table.slots[i].hash & mask)) & mask;
        total += distance;
        longest = std::max(longest, distance);
    }
    return {static_cast<double>(total) / static_cast<double>(table.size), longest};
}

ProbeLengths probe_lengths(const SeenUsers& users) {
    std::size_t total = 0, longest = 0, mask = users.capacity - 1;
    for (std::size_t i = 0; i < users.capacity; ++i) {
        const SeenSlot& slot = users.slots[i];
        if (slot.stored_length == 0) continue;
        std::uint64_t hash = exact_hash(slot.user_id, slot.stored_length - 1U);
        std::size_t distance = (i - (hash & mask)) & mask;
        total += distance;
        longest = std::max(longest, distance);
    }
    return {static_cast<double>(total) / static_cast<double>(users.size), longest};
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
TEST(Tally, TextsThatDifferInBitFiveSpreadOverTheTables) {
    QuestionnaireTally* tally = find_or_add_questionnaire("HOSTILE ");
    constexpr unsigned count = 20000;
    for (unsigned i = 0; i < count; ++i) {
        std::string answer = flip_bits("[\\]^[\\]^[\\]^[\\]^[\\]^", i);
        std::string user = flip_bits("SysOp[\\]^SysOp[\\]^Ab", i);
        tally_answer(tally, 0, answer.data(), answer.size(), true, false);
        add_seen_user(tally, user.data(), user.size());
    }
    EXPECT_EQ(tally->answer_index[0].entry_count, count);
    EXPECT_EQ(tally->seen_users.size, count);
    for (unsigned i = 0; i < count; i += 97)
        EXPECT_TRUE(user_seen(tally, flip_bits("SysOp[\\]^SysOp[\\]^Ab", i).c_str())) << i;
    for (ProbeLengths probes :
         {probe_lengths(tally->answer_index[0].resolved), probe_lengths(tally->seen_users)}) {
        EXPECT_LT(probes.mean, 4.0);
        EXPECT_LT(probes.longest, 200u);
    }
}

// The i-th of the patterns "*q@r@s@t*" with four letters, scrambled.
std::string gapped_pattern(unsigned i) {
    unsigned n = i * 7919 % (26 * 26 * 26 * 26);
    std::string text = "*q@r@s@t*";
    for (int k = 0; k < 4; ++k, n /= 26) text[1 + 2 * k] = static_cast<char>('a' + n % 26);
    return text;
}

std::string random_word(std::mt19937& random, int length) {
    std::string text;
    for (int k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
    return text;
}

// Answers that are patterns, each a new entry that later answers must be
// matched against: a new answer is tried against a handful of them, not all.
TEST(Tally, NewAnswersAreTriedAgainstFewPatterns) {
    std::mt19937 random(12);
    QuestionnaireTally* tally = find_or_add_questionnaire("PATTERNS");
    constexpr unsigned patterns = 20000;
    for (unsigned i = 0; i < patterns; ++i) {
        std::string answer = gapped_pattern(i);
        tally_answer(tally, 0, answer.data(), answer.size(), true, false);
        // Ordinary answers among many patterns.
        std::string word = random_word(random, 9);
        tally_answer(tally, 1, word.data(), word.size(), true, false);
        if (i % 20 == 0) tally_answer(tally, 1, answer.data(), answer.size(), true, false);
    }
    const PatternIndex& only_patterns = *tally->answer_index[0].patterns;
    EXPECT_EQ(only_patterns.pattern_count, patterns);
    EXPECT_LT(only_patterns.tries, 4 * only_patterns.lookups);
    const PatternIndex& mixed = *tally->answer_index[1].patterns;
    EXPECT_EQ(mixed.pattern_count, patterns / 20);
    EXPECT_LT(mixed.tries, mixed.lookups);
}

// Many patterns over a small alphabet, with their plain characters at the ends,
// in the middle, next to '@' and '*', or none at all: every answer lands where
// the plain walk of the list puts it, whatever anchor its patterns went under,
// before and after a question has too many patterns to try each in turn.
TEST(Tally, AnchoredPatternsKeepTheFirstMatch) {
    std::mt19937 random(7);
    const std::string alphabet = "abAB@c";
    auto random_text = [&](int longest) {
        std::string text;
        int length = static_cast<int>(random() % (longest + 1));
        for (int i = 0; i < length; ++i)
            text += random() % 12 == 0 ? '*' : alphabet[random() % alphabet.size()];
        return text;
    };
    QuestionnaireTally* tally = find_or_add_questionnaire("ANCHORS ");
    for (int question = 0; question < 4; ++question) {
        force_new_answers = true;
        for (int i = 0; i < 40 * question; ++i) {
            // A pattern of '*' and '@' only, with a '*', would match every longer
            // answer first and leave the patterns after it out of the index.
            std::string pattern = random_text(8);
            if (pattern.find('*') != std::string::npos &&
                pattern.find_first_not_of("*@") == std::string::npos)
                pattern += 'c';
            find_or_add_answer(tally, question, pattern.c_str());
        }
        force_new_answers = false;
        for (int i = 0; i < 3000; ++i) {
            std::string answer = random_text(question == 3 ? 20 : 10);
            AnswerTally* expected = walk_for_answer(tally, question, answer.c_str());
            AnswerTally* counted = find_or_add_answer(tally, question, answer.c_str());
            ASSERT_EQ(counted, expected != nullptr ? expected : tally->answer_tail[question])
                << "question " << question << " answer '" << answer << "'";
        }
        EXPECT_GT(tally->answer_index[question].patterns->pattern_count, 10u) << question;
    }
    // Past the few that are tried in turn: filed under anchors and in the trie.
    EXPECT_NE(tally->answer_index[3].patterns->anchor_filter, nullptr);
    EXPECT_NE(tally->answer_index[3].patterns->trie.root.child_distances, nullptr);
}

} // namespace
