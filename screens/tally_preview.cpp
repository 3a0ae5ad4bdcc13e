#include "screens/tally_preview.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/catalogue.h"
#include "engine/engine_reports.h"
#include "engine/response_reader.h"

namespace {

// The counted answers of one questionnaire, per question, one after the other:
// a length byte, a flags byte (1 male, 2 paid), the answer's bytes.
struct KeptQuestionnaire {
    char name[9];
    std::string answers[tally_questions];
};

std::vector<std::unique_ptr<KeptQuestionnaire>> kept;
bool kept_complete = false;
// The reader gives the answers of one questionnaire in runs.
const QuestionnaireTally* last_tally = nullptr;
KeptQuestionnaire* last_kept = nullptr;
// The models that reading the answers built, and the records of the previews:
// kept, as the report's model is, until the program ends.
std::vector<TallyList> read_models;
std::vector<std::unique_ptr<QuestionnaireTally>> previews;

constexpr char male_flag = 1;
constexpr char paid_flag = 2;

KeptQuestionnaire* kept_named(const char* name) {
    for (auto& questionnaire : kept)
        if (std::strncmp(questionnaire->name, name, 8) == 0) return questionnaire.get();
    return nullptr;
}

KeptQuestionnaire* kept_for(const QuestionnaireTally* tally) {
    if (tally == last_tally) return last_kept;
    KeptQuestionnaire* found = kept_named(tally->name);
    if (found == nullptr) {
        kept.push_back(std::make_unique<KeptQuestionnaire>());
        found = kept.back().get();
        std::memcpy(found->name, tally->name, sizeof found->name);
    }
    last_tally = tally;
    last_kept = found;
    return found;
}

void keep_answer(const QuestionnaireTally* tally, int question, const char* answer,
                 std::size_t length, bool male, bool paid) {
    std::string& answers = kept_for(tally)->answers[question];
    answers += static_cast<char>(length);
    answers += static_cast<char>((male ? male_flag : 0) | (paid ? paid_flag : 0));
    answers.append(answer, length);
}

// The preview's failure: the editor goes on and shows the text in its window.
void throw_report_error(const char* message, const char*, int) {
    throw ReportError{message};
}

// The preview's reports: the program's progress, failures thrown.
EngineReports preview_reports() {
    return {engine_reports().progress, throw_report_error};
}

// Reads the responses with the answers going to keep_answer; failures throw.
void read_into_kept() {
    struct Reading {
        ~Reading() {
            last_tally = nullptr;
            read_models.push_back(tally_list);
            tally_list = TallyList{};
        }
    } reading;
    EngineReportsInstalled reports(preview_reports());
    read_responses(keep_answer);
}

void count_kept(QuestionnaireTally* tally, int question, const std::string& answers) {
    for (std::size_t at = 0; at < answers.size();) {
        auto length = static_cast<unsigned char>(answers[at]);
        char flags = answers[at + 1];
        tally_answer(tally, question, answers.data() + at + 2, length, (flags & male_flag) != 0,
                     (flags & paid_flag) != 0);
        at += 2 + length;
    }
}

} // namespace

bool counted_answers_kept() {
    return kept_complete;
}

bool keep_counted_answers(std::string& reason) {
    if (kept_complete) return true;
    try {
        read_into_kept();
        kept_complete = true;
    } catch (const ReportError& error) {
        reason = error.message;
    } catch (const std::bad_alloc&) {
        reason = out_of_memory_text;
    }
    if (!kept_complete) forget_counted_answers();
    return kept_complete;
}

QuestionPreview preview_question(const char* template_line) {
    TemplatePatterns patterns;
    scan_template_line(template_line, patterns);
    previews.push_back(std::make_unique<QuestionnaireTally>());
    QuestionnaireTally* tally = previews.back().get();
    std::memcpy(tally->name, patterns.name, 8);
    const int question = patterns.number - 1;
    EngineReportsInstalled reports(preview_reports());
    add_template_patterns(tally, patterns);
    if (const KeptQuestionnaire* questionnaire = kept_named(tally->name))
        count_kept(tally, question, questionnaire->answers[question]);
    std::int64_t overall = 0;
    for (const AnswerTally* entry : question_entries(*tally, question)) overall += entry->total;
    return {tally, question, patterns.count, overall};
}

void forget_counted_answers() {
    kept.clear();
    kept_complete = false;
    last_tally = nullptr;
    last_kept = nullptr;
}
