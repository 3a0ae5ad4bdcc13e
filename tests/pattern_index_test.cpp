// The pattern index: every new answer gets the first entry of the list that
// matches it, whichever way its patterns were filed, and on the shapes where every
// answer shares every character with every pattern it meets few patterns and few
// trie nodes.
#include "engine/pattern_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/segment_trie.h"
#include "engine/tally.h"
#include "engine/wildcard.h"

namespace {

AnswerTally* walk_for_answer(QuestionnaireTally* tally, int question, const std::string& answer) {
    for (AnswerTally* entry : question_entries(*tally, question))
        if (compiled_match(answer.c_str(), entry->text)) return entry;
    return nullptr;
}

// "*a" and more 'a' after 5 to 20 '@' each, "*" after the last: the 'a' fall on
// every place modulo 5.
std::string far_letters(std::mt19937& random) {
    for (;;) {
        std::string segment = "a";
        unsigned residues = 1;
        for (;;) {
            std::size_t gap = 5 + random() % 16;
            if (segment.size() + gap + 1 > 198) break;
            segment += std::string(gap, '@') + "a";
            residues |= 1u << (segment.size() - 1) % 5;
        }
        if (residues == 31) return "*" + segment + "*";
    }
}

// 200 characters of 'a' with a 'b' on every period-th place from place i % period,
// and i in letters c to z on the first places without one.
std::string periodic_letters(unsigned i, unsigned period) {
    std::string text(200, 'a');
    for (std::size_t k = i % period; k < text.size(); k += period) text[k] = 'b';
    for (std::size_t k = 0; i > 0; ++k) {
        if (text[k] == 'b') continue;
        text[k] = static_cast<char>('c' + i % 24);
        i /= 24;
    }
    return text;
}

// Looks up 200 answers of periodic letters of this period in question 0: each
// must be counted in the first pattern entry that matches it, as a walk of the
// list finds it, or in a new entry.
void expect_periodic_answers_match_list(QuestionnaireTally* tally, unsigned period) {
    for (unsigned i = 0; i < 200; ++i) {
        std::string answer = periodic_letters(i, period);
        AnswerTally* expected = walk_for_answer(tally, 0, answer);
        AnswerTally* counted = find_or_add_answer(tally, 0, answer.c_str());
        ASSERT_EQ(counted, expected != nullptr ? expected : question_entries(*tally, 0).back())
            << answer;
    }
}

// Random texts of the alphabet with '*' and runs of '@' mixed in, of up to longest
// characters.
struct TextShape {
    const char* alphabet;
    int star_in;     // a '*' at one place in so many
    int at_run_in;   // a run of '@' at one place in so many
    int longest_run; // of '@'
    int longest;
};

std::string random_text(std::mt19937& random, const TextShape& shape) {
    std::string text;
    int length = static_cast<int>(random() % (shape.longest + 1));
    std::size_t letters = std::char_traits<char>::length(shape.alphabet);
    while (static_cast<int>(text.size()) < length) {
        if (shape.star_in > 0 && random() % shape.star_in == 0)
            text += '*';
        else if (shape.at_run_in > 0 && random() % shape.at_run_in == 0)
            text += std::string(1 + random() % shape.longest_run, '@');
        else
            text += shape.alphabet[random() % letters];
    }
    return text;
}

// Patterns and answers of many shapes, each filed from the first pattern and
// filed only past those tried in turn: every answer lands where the walk of the
// list puts it. The shapes: short ones over two letters (anchors at the ends),
// one letter far apart against answers of that letter (the trie's residues),
// long segments past 255 characters and answers past 256 (the sets' words and
// the trie's farthest distance), letter case and high bytes, runs of plain
// letters (grams of three to five, whose buckets fill so that later ones go to
// the trie), and 31, 32 and 33 patterns (the last tried in turn, the first
// filed).
TEST(PatternIndex, EveryAnswerGetsTheFirstMatchOfTheList) {
    struct Case {
        TextShape pattern;
        TextShape answer;
        int patterns;
        int answers;
    } cases[] = {
        {{"ab", 4, 4, 2, 8}, {"ab*@", 0, 0, 1, 10}, 120, 1500},
        {{"a", 0, 2, 12, 60}, {"aab", 0, 0, 1, 70}, 150, 800},
        {{"abc", 40, 3, 30, 400}, {"abcc", 0, 0, 1, 420}, 60, 300},
        {{"aAbB\xe4\xc4", 6, 5, 3, 12}, {"aAbB\xe4\xc4*@", 0, 0, 1, 14}, 120, 1500},
        {{"ab", 0, 12, 1, 14}, {"ab", 0, 0, 1, 16}, 200, 1500},
        {{"abcdefgh ", 0, 20, 2, 16}, {"abcdefgh *@", 0, 0, 1, 20}, 400, 1500},
        {{"abc", 5, 4, 2, 10}, {"abc*@", 0, 0, 1, 12}, 31, 400},
        {{"abc", 5, 4, 2, 10}, {"abc*@", 0, 0, 1, 12}, 32, 400},
        {{"abc", 5, 4, 2, 10}, {"abc*@", 0, 0, 1, 12}, 33, 400},
    };
    for (bool from_first : {true, false}) {
        file_patterns_from_first = from_first;
        std::mt19937 random(31);
        int question = 0;
        QuestionnaireTally* tally = find_or_add_questionnaire(from_first ? "FIRST   " : "LATER   ");
        for (const Case& c : cases) {
            for (int i = 0; i < c.patterns; ++i) {
                std::string pattern = "*" + random_text(random, c.pattern) + "*";
                if (i % 3 == 0) pattern = pattern.substr(1);
                add_pattern_entry(tally, question, pattern.c_str());
            }
            for (int i = 0; i < c.answers; ++i) {
                std::string answer = random_text(random, c.answer);
                AnswerTally* expected = walk_for_answer(tally, question, answer);
                AnswerTally* counted = find_or_add_answer(tally, question, answer.c_str());
                ASSERT_EQ(counted, expected != nullptr ? expected
                                                       : question_entries(*tally, question).back())
                    << "question " << question << " answer '" << answer << "'";
            }
            ++question;
        }
    }
    file_patterns_from_first = false;
}

// Patterns of one letter far apart, as answers, then answers of that letter with
// another on every fifth place, which none of them matches, and with a period of
// seven, which some match: each new answer walks a bounded part of the trie and
// tries few patterns, and lands where the walk of the list puts it.
TEST(PatternIndex, FarLettersMeetFewPatterns) {
    std::mt19937 random(5);
    QuestionnaireTally* tally = find_or_add_questionnaire("FAR     ");
    constexpr unsigned count = 3000;
    for (unsigned i = 0; i < count; ++i) {
        std::string pattern = far_letters(random);
        tally_answer(tally, 0, pattern.data(), pattern.size(), true, false);
    }
    for (unsigned i = 0; i < count; ++i) {
        std::string answer = periodic_letters(i, 5);
        tally_answer(tally, 0, answer.data(), answer.size(), true, false);
    }
    const PatternIndex& index = *tally->answer_index[0].patterns;
    EXPECT_EQ(index.pattern_count, count);
    EXPECT_LT(index.tries, index.lookups);
    EXPECT_LT(index.visits, 64 * index.lookups);
    expect_periodic_answers_match_list(tally, 7);
}

// Answers made from the patterns themselves ('@' and '*' filled with random
// letters), so that each has a pattern that matches it, over an alphabet of two
// or three letters with long runs of '@': the walk goes deep with a set of one or
// two places, where the distances that no plain character lies at are passed over.
// Each answer lands on the first pattern of the list that matches it.
TEST(PatternIndex, AnswersMadeFromThePatternsFindTheFirstThatMatches) {
    struct Case {
        const char* alphabet;
        int longest_run;
        int longest;
    } cases[] = {{"a", 20, 200}, {"ab", 12, 120}, {"abc", 6, 60}, {"ab", 3, 300}};
    std::mt19937 random(13);
    int question = 0;
    QuestionnaireTally* tally = find_or_add_questionnaire("FILLED  ");
    for (const Case& c : cases) {
        TextShape shape{c.alphabet, 0, 2, c.longest_run, c.longest};
        std::vector<std::string> patterns;
        for (int i = 0; i < 400; ++i) {
            patterns.push_back("*" + random_text(random, shape) + "*");
            add_pattern_entry(tally, question, patterns.back().c_str());
        }
        std::size_t letters = std::char_traits<char>::length(c.alphabet);
        for (int i = 0; i < 1500; ++i) {
            std::string answer;
            for (char k : patterns[random() % patterns.size()]) {
                if (k == '@')
                    answer += c.alphabet[random() % letters];
                else if (k == '*')
                    answer += std::string(random() % 3, c.alphabet[random() % letters]);
                else
                    answer += k;
            }
            AnswerTally* expected = walk_for_answer(tally, question, answer);
            ASSERT_NE(expected, nullptr) << answer;
            ASSERT_EQ(find_or_add_answer(tally, question, answer.c_str()), expected)
                << "question " << question << " answer '" << answer << "'";
        }
        ++question;
    }
}

// Phrases with a '*' or '@' as a growing board's answers hold them ("*cold
// pizza*", "beer and fish @home"): past 32 they are filed under grams of their
// runs of letters, so the ordinary answers of the question never walk the trie,
// and each lands where the walk of the list puts it.
TEST(PatternIndex, PhrasePatternsLeaveTheTrieEmpty) {
    const char* const words[] = {"cold", "pizza", "beer", "fish", "modem", "doom", "tea",
                                 "old",  "cake",  "zork", "golf", "piano", "car",  "dog"};
    std::mt19937 random(7);
    auto phrase = [&] {
        return std::string(words[random() % 14]) + " and " + words[random() % 14];
    };
    QuestionnaireTally* tally = find_or_add_questionnaire("PHRASES ");
    for (int i = 0; i < 150; ++i) {
        std::string pattern = i % 3 == 0 ? "*" + phrase() + "*" : phrase() + " @home";
        add_pattern_entry(tally, 0, pattern.c_str());
    }
    for (int i = 0; i < 1000; ++i) {
        std::string answer = i % 2 == 0 ? phrase() : "my " + phrase() + " athome";
        AnswerTally* expected = walk_for_answer(tally, 0, answer);
        AnswerTally* counted = find_or_add_answer(tally, 0, answer.c_str());
        ASSERT_EQ(counted, expected != nullptr ? expected : question_entries(*tally, 0).back())
            << answer;
    }
    const PatternIndex& index = *tally->answer_index[0].patterns;
    EXPECT_GT(index.pattern_count, 32u);
    EXPECT_TRUE(trie_is_empty(index.trie));
    EXPECT_EQ(index.visits, 0u);
}

// The worst case of the README, small: patterns of one letter on every residue
// of 67, answers of that letter with another on every 67th place. Every answer
// holds the beginning of every segment, so its walk stops at its budget of nodes
// (256 and one for every two patterns) and the patterns are tried in turn; each
// answer still lands where the walk of the list puts it.
TEST(PatternIndex, AWalkThatMeetsEverySegmentStopsAtItsBudget) {
    std::mt19937 random(67);
    QuestionnaireTally* tally = find_or_add_questionnaire("PERIOD  ");
    constexpr unsigned count = 600;
    for (unsigned i = 0; i < count; ++i) {
        std::string segment(200, '@');
        std::size_t last = 0;
        for (std::size_t r = 0; r < 67; ++r) {
            std::size_t place = r + 67 * (random() % (r + 134 < 198 ? 3 : 2));
            segment[place] = 'a';
            last = std::max(last, place);
        }
        std::string pattern = "*" + segment.substr(0, last + 1) + "*";
        tally_answer(tally, 0, pattern.data(), pattern.size(), true, false);
    }
    const PatternIndex& index = *tally->answer_index[0].patterns;
    std::uint64_t lookups = index.lookups;
    std::uint64_t visits = index.visits;
    expect_periodic_answers_match_list(tally, 67);
    EXPECT_EQ(index.lookups - lookups, 200u);
    EXPECT_LE(index.visits - visits, 200u * (256 + index.pattern_count / 2 + 1));
}

TEST(SegmentTrie, ResidueCoverHoldsTheModuliOfEveryResidue) {
    struct Case {
        std::vector<std::uint32_t> distances;
        std::uint64_t moduli; // bit m - 2 for modulus m
    } cases[] = {
        {{0}, 0},
        {{0, 1}, 0b1},
        {{0, 2}, 0},
        {{0, 6, 13, 19, 27}, 0b1101},      // 2, 4 and 5, not 3
        {{0, 6, 12, 18, 24}, 0b1000},      // 5 only
        {{0, 5, 10, 15, 20, 25}, 0b10111}, // 2, 3, 4 and 6: one residue of 5
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0b1111111},
    };
    for (const Case& c : cases)
        EXPECT_EQ(residue_cover(c.distances.data(), c.distances.size()), c.moduli)
            << c.distances.size();
    std::vector<std::uint32_t> all(64);
    for (std::uint32_t i = 0; i < 64; ++i) all[i] = 3 * i;
    EXPECT_EQ(residue_cover(all.data(), all.size()) >> 62, 1u); // 64, not 3 x 64 = 0 mod 64
}

// Random distances, small and up to 2^32 - 1, against residues worked out with '%'.
TEST(SegmentTrie, ResidueCoverAgreesWithDivision) {
    std::mt19937 random(64);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint32_t> distances(1 + random() % 80);
        std::uint32_t range =
            round % 3 == 0 ? UINT32_MAX : 1 + random() % (round % 3 == 1 ? 300 : 70000);
        for (std::uint32_t& d : distances) d = static_cast<std::uint32_t>(random() % range);
        std::uint64_t expected = 0;
        for (std::uint32_t m = 2; m <= 64 && m <= distances.size(); ++m) {
            std::uint64_t residues = 0;
            for (std::uint32_t d : distances) residues |= std::uint64_t{1} << d % m;
            if (residues == (m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1))
                expected |= std::uint64_t{1} << (m - 2);
        }
        ASSERT_EQ(residue_cover(distances.data(), distances.size()), expected) << round;
    }
}

} // namespace
