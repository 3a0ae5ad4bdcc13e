// wildcard_match and the compiled matcher against a plain recursive matcher of the
// same rules, and the tally model's indexed answer lookup against a walk of its
// answer list. The first byte picks the check (bit 0) and, for the lookup,
// whether every pattern is filed in the index from the first (bit 1) or only past
// those tried in turn; the rest is texts separated by NUL bytes.
#include "fuzz/fuzz_support.h"

#include "engine/pattern_index.h"
#include "engine/tally.h"
#include "engine/wildcard.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t size_cap = 1024;

// '*' any run, '@' any one character, any other character itself ignoring ASCII
// letter case; the whole answer. memo[i][j]: 0 unknown, 1 no, 2 yes.
struct Reference {
    const std::string& answer;
    const std::string& pattern;
    std::vector<std::uint8_t> memo;

    bool match(std::size_t i, std::size_t j) {
        std::uint8_t& known = memo[i * (pattern.size() + 1) + j];
        if (known == 0) known = compute(i, j) ? 2 : 1;
        return known == 2;
    }
    bool compute(std::size_t i, std::size_t j) {
        if (j == pattern.size()) return i == answer.size();
        if (pattern[j] == '*') return match(i, j + 1) || (i < answer.size() && match(i + 1, j));
        if (i == answer.size()) return false;
        const auto a = static_cast<unsigned char>(answer[i]);
        const auto k = static_cast<unsigned char>(pattern[j]);
        return (k == '@' || ascii_lower(a) == ascii_lower(k)) && match(i + 1, j + 1);
    }
};

bool reference_match(const std::string& answer, const std::string& pattern) {
    Reference reference{answer, pattern, {}};
    reference.memo.assign((answer.size() + 1) * (pattern.size() + 1), 0);
    return reference.match(0, 0);
}

std::vector<std::string> split_texts(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            texts.emplace_back();
        else
            texts.back() += static_cast<char>(data[i]);
    }
    return texts;
}

void compare_matchers(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        bool expected = reference_match(texts[i], texts[i + 1]);
        if (wildcard_match(texts[i].c_str(), texts[i + 1].c_str()) != expected)
            finding("wildcard_match disagrees with the reference matcher");
        if (compiled_match(texts[i].c_str(), texts[i + 1].c_str()) != expected)
            finding("the compiled matcher disagrees with the reference matcher");
    }
}

AnswerTally* first_match_by_walk(QuestionnaireTally* tally, const std::string& answer) {
    for (AnswerTally* entry : question_entries(*tally, 0))
        if (reference_match(answer, entry->text)) return entry;
    return nullptr;
}

// The texts before the first empty one are template patterns, the rest answers
// counted as the responses reader counts them.
void compare_lookup(const std::vector<std::string>& texts) {
    QuestionnaireTally* tally = find_or_add_questionnaire("FUZZ");
    std::size_t i = 0;
    for (; i < texts.size() && !texts[i].empty(); ++i)
        add_pattern_entry(tally, 0, texts[i].c_str());
    for (; i < texts.size(); ++i) {
        AnswerTally* expected = first_match_by_walk(tally, texts[i]);
        if (find_answer(tally, 0, texts[i].c_str()) != expected)
            finding("indexed answer lookup disagrees with the list walk");
        // Exactly the answer's bytes, as the responses reader passes them from a line.
        const std::vector<char> bytes(texts[i].begin(), texts[i].end());
        AnswerTally* counted =
            find_or_add_answer(tally, 0, bytes.empty() ? "" : bytes.data(), bytes.size());
        if (expected != nullptr && counted != expected) finding("answer counted in another entry");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > size_cap) return 0;
    start_fuzzing();
    const std::vector<std::string> texts = split_texts(data + 1, size - 1);
    begin_run();
    run_status([&] {
        file_patterns_from_first = (data[0] & 2) != 0;
        if (data[0] & 1)
            compare_lookup(texts);
        else
            compare_matchers(texts);
    });
    file_patterns_from_first = false;
    end_run();
    return 0;
}
