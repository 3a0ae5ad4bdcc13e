/*
 * Copies the linked tally model into plain vectors and UTF-8 strings, then writes that copy as
 * JSON or CSV text. The counts that remember_template_entries saves are what later tells patterns
 * from answers, so it has to run after the template is loaded and before responses add entries.
 * Percentages are not stored: both writers work them out from an entry's counts and its question's
 * totals.
 */
#include "report/tally_export.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "msgfile/message_file.h"
#include "support/string_helpers.h"
#include "platform/cp437.h"
#include "report/catalogue.h"
#include "report/program.h"
#include "report/report_writer.h"

const char* const export_column_names[export_columns] = {"male", "female", "paid", "free",
                                                         "overall"};

namespace {

// The number of template entries of each question, by questionnaire.
std::map<const QuestionnaireTally*, std::array<std::uint32_t, tally_questions>> template_entries;

// Gives 0 for a questionnaire that was not in the list when the counts were noted, so all its
// entries are exported as answers. It uses find because operator[] would add a row to the map.
std::uint32_t template_entry_count(const QuestionnaireTally* tally, int question) {
    auto found = template_entries.find(tally);
    return found == template_entries.end() ? 0 : found->second[question];
}

// The question's text from the polls message file, when the questionnaire is in
// the catalogue and the file has the message.
std::string question_text(const char* name, int question) {
    int index = find_catalogue_index(name);
    if (index < 0 || polls_message_file == nullptr) return {};
    // Each catalogue slot takes 20 messages in a row, and question counts from 0 here: slot 2,
    // question 3 gives 14 + 40 + 3 = 57.
    int message = 14 + catalogue.slots[index] * 20 + question;
    if (message >= polls_message_file->variables.message_count) return {};
    char* text = read_message_text(static_cast<std::int16_t>(message));
    // Stripping comes before the conversion: utf8_text would turn the escape byte into a glyph,
    // and the rest of the sequence would stay as text.
    strip_ansi_sequences(text);
    return utf8_text(text, std::strlen(text));
}

// The counts must follow the order of ExportColumn. Only male, paid and total are stored; the
// other two are differences: total 10, male 7, paid 4 gives 7, 3, 4, 6, 10.
ExportEntry export_entry(const AnswerTally& entry, bool pattern) {
    return {
        utf8_text(entry.text, std::strlen(entry.text)),
        pattern,
        {entry.male, entry.total - entry.male, entry.paid, entry.total - entry.paid, entry.total}};
}

ExportQuestion export_question(const QuestionnaireTally& tally, int question) {
    // Questions count from 0 in the model and from 1 in the export. The last empty braces zero the
    // totals before they are summed below.
    ExportQuestion out{question + 1, question_text(tally.name, question), {}, {}};
    std::uint32_t patterns = template_entry_count(&tally, question);
    std::uint32_t index = 0;
    for (const AnswerTally* entry = tally.answer_head[question]; entry; entry = entry->next) {
        // Entries are only appended, so the template's come first: with 3 patterns, entries 0 to 2
        // are patterns and entry 3 onwards are answers.
        out.entries.push_back(export_entry(*entry, index++ < patterns));
        for (int column = 0; column < export_columns; ++column)
            out.totals[column] += out.entries.back().counts[column];
    }
    return out;
}

std::string trimmed_name(const char* name) {
    std::string text = utf8_text(name, strnlen(name, 8));
    // For a name of blanks only, the search gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

void append_json_string(std::string& out, const std::string& text) {
    out += '"';
    // The bytes are read as unsigned so that those of UTF-8 sequences, 0x80 and up, pass through
    // unchanged instead of comparing as negative and being escaped.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// {"count": n, "percent": p} for each column; a percentage the report shows as
// "***" is null.
void append_json_counts(std::string& out, const std::int64_t* counts, const std::int64_t* totals) {
    for (int column = 0; column < export_columns; ++column) {
        // The base is the total of the same column, so the male percentage is a share of the men's
        // answers, not of all answers.
        int percent = export_percent(counts[column], totals[column]);
        out += column == 0 ? "" : ", ";
        out += '"' + std::string(export_column_names[column]) +
               "\": {\"count\": " + number(counts[column]) +
               ", \"percent\": " + (percent < 0 ? "null" : number(percent)) + "}";
    }
}

void append_json_question(std::string& out, const ExportQuestion& question) {
    out += "        {\"number\": " + number(question.number) + ", \"text\": ";
    append_json_string(out, question.text);
    out += ",\n         \"entries\": [";
    for (std::size_t i = 0; i < question.entries.size(); ++i) {
        const ExportEntry& entry = question.entries[i];
        out += i == 0 ? "\n" : ",\n";
        out += "           {\"kind\": \"";
        out += entry.pattern ? "pattern" : "answer";
        out += "\", \"text\": ";
        append_json_string(out, entry.text);
        out += ", ";
        append_json_counts(out, entry.counts, question.totals);
        out += "}";
    }
    out += "],\n         \"totals\": {";
    for (int column = 0; column < export_columns; ++column)
        out += std::string(column == 0 ? "" : ", ") + "\"" + export_column_names[column] +
               "\": " + number(question.totals[column]);
    out += "}}";
}

// A field quoted when it holds a comma, a quote or a line end, its quotes doubled.
void append_csv_field(std::string& out, const std::string& field) {
    // A question text of several lines keeps its line feeds inside the quotes. The field say "hi"
    // becomes "say ""hi""".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_csv_row(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i]);
    }
    out += "\r\n";
}

// The order must match csv_fields: five descriptive fields, then a count and a percentage for each
// of the five columns, 15 in all.
std::vector<std::string> csv_heading() {
    std::vector<std::string> fields = {"questionnaire", "question", "question_text", "kind",
                                       "text"};
    for (const char* column : export_column_names) {
        fields.push_back(column);
        fields.push_back(std::string(column) + "_percent");
    }
    return fields;
}

std::vector<std::string> csv_fields(const ExportQuestionnaire& questionnaire,
                                    const ExportQuestion& question, const ExportEntry& entry) {
    std::vector<std::string> fields = {questionnaire.name, number(question.number), question.text,
                                       entry.pattern ? "pattern" : "answer", entry.text};
    for (int column = 0; column < export_columns; ++column) {
        int percent = export_percent(entry.counts[column], question.totals[column]);
        fields.push_back(number(entry.counts[column]));
        // The field stays, though empty, where the report shows "***"; leaving it out would shift
        // the later columns of the row.
        fields.push_back(percent < 0 ? "" : number(percent));
    }
    return fields;
}

} // namespace

// The keys are record addresses, which stay valid because records are never released. It reads
// answer_index, which belongs to the counting thread while that runs, so it must be called before
// the counter starts.
void remember_template_entries() {
    template_entries.clear();
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next)
        for (int question = 0; question < tally_questions; ++question)
            template_entries[tally][question] = tally->answer_index[question].entry_count;
}

// A question without entries is left out, but its questionnaire stays, if need be with an empty
// list. The answer lists must be complete, so the counting thread has to be joined first.
std::vector<ExportQuestionnaire> export_tally() {
    std::vector<ExportQuestionnaire> out;
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next) {
        out.push_back({trimmed_name(tally->name), {}});
        for (int question = 0; question < tally_questions; ++question)
            if (tally->answer_head[question] != nullptr)
                out.back().questions.push_back(export_question(*tally, question));
    }
    return out;
}

// Reads the number back from the report's own text, so the export rounds just as the report does.
// atoi stops at the first character after the digits.
int export_percent(std::int64_t count, std::int64_t total) {
    const char* text = percent_text(count, total);
    return text[0] == '*' ? -1 : std::atoi(text);
}

std::string utf8_text(const char* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        // The glyph table is indexed 0 to 255; a plain char may be negative from 0x80 up.
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            out += '\n';
        else if (c != '\r')
            platform::append_utf8(out, platform::cp437_glyphs[c]);
    }
    return out;
}

std::string json_document(const std::vector<ExportQuestionnaire>& tally) {
    std::string out = "{\"questionnaires\": [";
    for (std::size_t i = 0; i < tally.size(); ++i) {
        // The separator goes before each element but the first, so no comma trails, and an empty
        // tally still gives a valid empty array.
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"name\": ";
        append_json_string(out, tally[i].name);
        out += ",\n     \"questions\": [";
        for (std::size_t q = 0; q < tally[i].questions.size(); ++q) {
            out += q == 0 ? "\n" : ",\n";
            append_json_question(out, tally[i].questions[q]);
        }
        out += "]}";
    }
    out += "]}\n";
    return out;
}

std::string csv_document(const std::vector<ExportQuestionnaire>& tally) {
    std::string out;
    // The heading is written even when there are no entries.
    append_csv_row(out, csv_heading());
    for (const ExportQuestionnaire& questionnaire : tally)
        for (const ExportQuestion& question : questionnaire.questions)
            for (const ExportEntry& entry : question.entries)
                append_csv_row(out, csv_fields(questionnaire, question, entry));
    return out;
}
