// The answer index: every answer lands where the plain walk of the list puts
// it, new answers are tried against few patterns, and entries that can never be
// the first match are left out.
#include "engine/answer_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/tally.h"
#include "engine/wildcard.h"

namespace {

AnswerTally* walk_for_answer(QuestionnaireTally* tally, int question, const char* answer) {
    for (AnswerTally* entry : question_entries(*tally, question))
        if (wildcard_match(answer, entry->text)) return entry;
    return nullptr;
}

void add_patterns(QuestionnaireTally* tally, int question, const std::string* patterns,
                  std::size_t count, int copies) {
    for (int copy = 0; copy < copies; ++copy)
        for (std::size_t i = 0; i < count; ++i)
            add_pattern_entry(tally, question, patterns[i].c_str());
}

// Up to longest characters drawn from the alphabet.
std::string random_text(std::mt19937& random, const char* alphabet, int longest) {
    std::string text;
    for (int i = static_cast<int>(random() % (longest + 1)); i > 0; --i)
        text += alphabet[random() % std::char_traits<char>::length(alphabet)];
    return text;
}

// Random answers of a, A, b, '@' and '*', each counted where the plain walk of
// question 0's list puts it (a new entry when nothing matches).
void expect_random_answers_land_as_walked(QuestionnaireTally* tally, std::mt19937& random) {
    for (int i = 0; i < 3000; ++i) {
        std::string answer = random_text(random, "aAb@*", 9);
        AnswerTally* expected = walk_for_answer(tally, 0, answer.c_str());
        AnswerTally* counted = find_or_add_answer(tally, 0, answer.c_str());
        ASSERT_EQ(counted, expected != nullptr ? expected : question_entries(*tally, 0).back())
            << answer;
    }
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
        EXPECT_EQ(counted, expected != nullptr ? expected : question_entries(*tally, 0).back())
            << answer;
    }
}

// Random patterns with many copies and case variants, past the few that are tried
// in turn: the first match is the plain walk's.
TEST(AnswerIndex, LeftOutCopiesKeepTheFirstMatch) {
    std::mt19937 random(23);
    QuestionnaireTally* tally = find_or_add_questionnaire("COPIES  ");
    std::string patterns[60];
    for (std::string& pattern : patterns) pattern = random_text(random, "aAb@@**", 7);
    add_patterns(tally, 0, patterns, std::size(patterns), 3);
    expect_random_answers_land_as_walked(tally, random);
}

// Pattern answers counted first, then template entries that repeat them and each
// other (letter case aside): a counted answer is never compared with the earlier
// pattern texts, a template copy of a template entry is left out, and every answer
// still lands where the plain walk puts it.
TEST(AnswerIndex, TemplateCopiesAfterCountedPatternsKeepTheFirstMatch) {
    std::mt19937 random(31);
    QuestionnaireTally* tally = find_or_add_questionnaire("COUNTED ");
    std::string patterns[60];
    for (std::string& pattern : patterns) {
        pattern = random_text(random, "aAb@@**", 7);
        find_or_add_answer(tally, 0, pattern.c_str());
    }
    add_patterns(tally, 0, patterns, std::size(patterns), 1);
    std::uint32_t taken = tally->answer_index[0].patterns->pattern_count;
    add_patterns(tally, 0, patterns, std::size(patterns), 2);
    EXPECT_EQ(tally->answer_index[0].patterns->pattern_count, taken);
    expect_random_answers_land_as_walked(tally, random);
}

// Random patterns and answers over a small alphabet, so that literal entries,
// patterns and answers meet often: every answer must land where the plain walk
// of the list puts it. Some texts are long (past one 8-byte word, and past the
// longest line), and answers come back with their letter case changed.
TEST(AnswerIndex, IndexedLookupAgreesWithTheListWalk) {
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
        int patterns = static_cast<int>(random() % 6);
        for (int i = 0; i < patterns; ++i)
            add_pattern_entry(tally, question, random_text(true).c_str());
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
            ASSERT_EQ(counted,
                      expected != nullptr ? expected : question_entries(*tally, question).back());
        }
    }
}

// A question of one or two plain entries has no table; a third entry or a
// pattern makes it from the entries in list order. Before and after, every
// probe finds the entry the plain walk finds: letter case aside, the earlier
// of two equal template entries, patterns met before or after the plain ones.
TEST(AnswerIndex, ShortQuestionsFindTheFirstMatchBeforeAndAfterTheirTable) {
    struct Step {
        const char* text;
        bool template_entry; // an entry of its own even when one matches
    };
    const std::vector<std::vector<Step>> cases = {
        {{"Yes", true}, {"YES", true}, {"yes", false}, {"no", false}, {"yEs", false}},
        {{"cold", false}, {"*PIZZA*", true}, {"Cold", false}, {"cold pizza", false}},
        {{"*old*", true}, {"Bold", false}, {"cold", false}},
        {{"a", false}, {"B", false}, {"@", true}, {"c", false}, {"ab", false}},
        {{"", false}, {"x", false}, {"", false}, {"X", false}, {"y", false}},
        {{"pizza", true}, {"Pizza", true}, {"PIZZA", true}, {"*zz*", true}, {"jazz", false}},
    };
    const char* probes[] = {"yes", "YES", "no", "cold", "COLD", "cold pizza", "pizza", "bold",
                            "a",   "B",   "c",  "ab",   "",     "x",          "jazz",  "y"};
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::string name = "SHORT" + std::to_string(c);
        QuestionnaireTally* tally = find_or_add_questionnaire(name.c_str());
        bool pattern_met = false;
        for (const Step& step : cases[c]) {
            if (step.template_entry)
                add_pattern_entry(tally, 0, step.text);
            else
                find_or_add_answer(tally, 0, step.text);
            pattern_met = pattern_met || std::strpbrk(step.text, "*@") != nullptr;
            const AnswerIndex& index = tally->answer_index[0];
            EXPECT_EQ(index.is_listed(), !pattern_met && index.entry_count <= listed_entries)
                << "case " << c << " after '" << step.text << "'";
            for (const char* probe : probes)
                EXPECT_EQ(find_answer(tally, 0, probe), walk_for_answer(tally, 0, probe))
                    << "case " << c << " after '" << step.text << "', probe '" << probe << "'";
        }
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
TEST(AnswerIndex, NewAnswersAreTriedAgainstFewPatterns) {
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
TEST(AnswerIndex, AnchoredPatternsKeepTheFirstMatch) {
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
        for (int i = 0; i < 40 * question; ++i) {
            // A pattern of '*' and '@' only, with a '*', would match every longer
            // answer first and leave the patterns after it out of the index.
            std::string pattern = random_text(8);
            if (pattern.find('*') != std::string::npos &&
                pattern.find_first_not_of("*@") == std::string::npos)
                pattern += 'c';
            add_pattern_entry(tally, question, pattern.c_str());
        }
        for (int i = 0; i < 3000; ++i) {
            std::string answer = random_text(question == 3 ? 20 : 10);
            AnswerTally* expected = walk_for_answer(tally, question, answer.c_str());
            AnswerTally* counted = find_or_add_answer(tally, question, answer.c_str());
            ASSERT_EQ(counted,
                      expected != nullptr ? expected : question_entries(*tally, question).back())
                << "question " << question << " answer '" << answer << "'";
        }
        EXPECT_GT(tally->answer_index[question].patterns->pattern_count, 10u) << question;
    }
    // Past the few that are tried in turn: filed under anchors and in the trie.
    EXPECT_NE(tally->answer_index[3].patterns->anchor_filter, nullptr);
    EXPECT_FALSE(trie_is_empty(tally->answer_index[3].patterns->trie));
}

} // namespace
