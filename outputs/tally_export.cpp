/*
 * Turns the tally model into JSON or CSV text, with the walk over the model kept apart from the
 * formats. write_document goes through the questionnaires and calls the functions of a
 * DocumentPieces table, handing over each question as a copy with UTF-8 texts, totals and
 * percentages. The pieces append to out.text, which goes to the file in portions; what remains at
 * the end is left for write_buffered. Template entries are told from answers by counts that
 * remember_template_entries must take while the indexes hold nothing but templates.
 */
#include "outputs/tally_export.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>

#include "engine/catalogue.h"
#include "msgfile/message_file.h"
#include "outputs/report_writer.h"
#include "platform/cp437.h"
#include "support/string_helpers.h"

// The order is that of the counts in export_entry. These names become JSON keys and CSV headings,
// so changing one order alone would mislabel the numbers.
const char* const export_column_names[export_columns] = {"male", "female", "paid", "free",
                                                         "overall"};

namespace {

// The number of template entries of each question, by questionnaire.
std::map<const QuestionnaireTally*, std::array<std::uint32_t, tally_questions>> template_entries;

// A questionnaire without remembered counts gives 0, so all its entries pass as answers. find is
// used because operator[] would add an entry to the map.
std::uint32_t template_entry_count(const QuestionnaireTally* tally, int question) {
    auto found = template_entries.find(tally);
    return found == template_entries.end() ? 0 : found->second[question];
}

// The question's text from the polls message file, when the questionnaire is in
// the catalogue and the file has the message whole. A message cut short by a
// damaged file gives an empty text and a line on standard error, as the report
// itself never reads these texts and goes on.
std::string question_text(const char* name, int question) {
    int index = find_catalogue_index(name);
    if (index < 0 || polls_message_file == nullptr) return {};
    // Questions count from 0 here and from 1 in question_message.
    int message = question_message(catalogue.slots[index], question + 1);
    if (message >= polls_message_file->variables.message_count) return {};
    if (!message_in_file(static_cast<std::int16_t>(message))) {
        std::string shown = utf8_text(name, strnlen(name, 8));
        std::fprintf(stderr,
                     "qorptally: message %d of %s (question %d of %s) is cut short: "
                     "its text is left empty\n",
                     message, polls_message_file->name, question + 1, shown.c_str());
        return {};
    }
    // The sequences are removed in place before the length is taken; the returned string is a
    // copy, independent of the message's buffer.
    char* text = read_message_text(static_cast<std::int16_t>(message));
    strip_ansi_sequences(text);
    return utf8_text(text, std::strlen(text));
}

// The tally keeps only total, male and paid; the other columns are differences. A total of 10 with
// 4 male and 7 paid gives 4, 6, 7, 3, 10. The percentages stay 0 until total_question, as they
// need the sums of the whole question.
ExportEntry export_entry(const AnswerTally& entry, bool pattern) {
    return {
        utf8_text(entry.text, std::strlen(entry.text)),
        pattern,
        {entry.male, entry.total - entry.male, entry.paid, entry.total - entry.paid, entry.total},
        {}};
}

void append_json_string(std::string& out, const std::string& text) {
    out += '"';
    // The byte must be unsigned: as a negative char, each UTF-8 byte from 0x80 up would pass the
    // test for below 0x20 and be escaped.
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
void append_json_counts(std::string& out, const ExportEntry& entry) {
    for (int column = 0; column < export_columns; ++column) {
        const int percent = entry.percents[column];
        out += column == 0 ? "" : ", ";
        out += '"' + std::string(export_column_names[column]) +
               "\": {\"count\": " + number(entry.counts[column]) +
               ", \"percent\": " + (percent < 0 ? "null" : number(percent)) + "}";
    }
}

void append_json_question(DocumentOut& out, const ExportQuestion& question) {
    out.text += "        {\"number\": " + number(question.number) + ", \"text\": ";
    append_json_string(out.text, question.text);
    out.text += ",\n         \"entries\": [";
    for (std::size_t i = 0; i < question.entries.size(); ++i) {
        const ExportEntry& entry = question.entries[i];
        // The comma goes before each entry but the first, since JSON allows none after the last.
        out.text += i == 0 ? "\n" : ",\n";
        out.text += "           {\"kind\": \"";
        out.text += entry.pattern ? "pattern" : "answer";
        out.text += "\", \"text\": ";
        append_json_string(out.text, entry.text);
        out.text += ", ";
        append_json_counts(out.text, entry);
        out.text += "}";
        // Checked after each entry, so that a question with very many entries does not collect
        // whole in memory.
        write_when_full(out);
    }
    out.text += "],\n         \"totals\": {";
    for (int column = 0; column < export_columns; ++column)
        out.text += std::string(column == 0 ? "" : ", ") + "\"" + export_column_names[column] +
                    "\": " + number(question.totals[column]);
    out.text += "}}";
}

// A field quoted when it holds a comma, a quote or a line end, its quotes
// doubled; unless raw, one that a spreadsheet would read as a formula begins
// with ' (the defence that OWASP recommends against CSV injection).
void append_csv_field(std::string& out, const std::string& field, bool raw) {
    // strchr also finds the NUL that ends its list, and field[0] of an empty string is NUL:
    // without the test for empty, an empty field would come out as a lone apostrophe.
    const bool formula = !raw && !field.empty() && std::strchr("=+-@\t\r", field[0]) != nullptr;
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos;
    if (quoted) out += '"';
    // The apostrophe goes inside the quotes, to be part of the field's value: =A1,"x" is written
    // as "'=A1,""x""".
    if (formula) out += '\'';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    if (quoted) out += '"';
}

void append_csv_row(std::string& out, const std::vector<std::string>& fields, bool raw) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        append_csv_field(out, fields[i], raw);
    }
    out += "\r\n";
}

void csv_start(DocumentOut& out, const DocumentHeading&) {
    // These headings must keep the order in which append_csv_question fills its fields: five
    // describing the entry, then a count and a percentage for each column.
    std::vector<std::string> fields = {"questionnaire", "question", "question_text", "kind",
                                       "text"};
    for (const char* column : export_column_names) {
        fields.push_back(column);
        fields.push_back(std::string(column) + "_percent");
    }
    append_csv_row(out.text, fields, true);
}

void append_csv_question(DocumentOut& out, const std::string& questionnaire,
                         const ExportQuestion& question, bool raw) {
    // CSV has no nesting, so each row repeats the questionnaire and the question's text. A
    // question without entries gives no row.
    for (const ExportEntry& entry : question.entries) {
        std::vector<std::string> fields = {questionnaire, number(question.number), question.text,
                                           entry.pattern ? "pattern" : "answer", entry.text};
        for (int column = 0; column < export_columns; ++column) {
            const int percent = entry.percents[column];
            fields.push_back(number(entry.counts[column]));
            // A percentage out of range leaves its field empty, which keeps the later columns in
            // place.
            fields.push_back(percent < 0 ? "" : number(percent));
        }
        append_csv_row(out.text, fields, raw);
        write_when_full(out);
    }
}

void csv_question(DocumentOut& out, const std::string& questionnaire,
                  const ExportQuestion& question, bool) {
    append_csv_question(out, questionnaire, question, false);
}

void csv_raw_question(DocumentOut& out, const std::string& questionnaire,
                      const ExportQuestion& question, bool) {
    append_csv_question(out, questionnaire, question, true);
}

// write_document calls the table's functions without a null test, so a format with nothing to
// write at some point still needs a function there.
void no_piece(DocumentOut&, const std::string&, bool) {}
void no_end_piece(DocumentOut&) {}
void csv_end(DocumentOut&, bool) {}

void json_start(DocumentOut& out, const DocumentHeading&) {
    out.text += "{\"questionnaires\": [";
}

// Opens an object and a list that json_questionnaire_end closes. With no question in between, the
// list is empty and the JSON still valid.
void json_questionnaire_start(DocumentOut& out, const std::string& name, bool first) {
    out.text += first ? "\n" : ",\n";
    out.text += "    {\"name\": ";
    append_json_string(out.text, name);
    out.text += ",\n     \"questions\": [";
}

void json_question(DocumentOut& out, const std::string&, const ExportQuestion& question,
                   bool first) {
    out.text += first ? "\n" : ",\n";
    append_json_question(out, question);
}

void json_questionnaire_end(DocumentOut& out) {
    out.text += "]}";
}

void json_end(DocumentOut& out, bool) {
    out.text += "]}\n";
}

} // namespace

void remember_template_entries() {
    // The keys are addresses of tallies, so counts from an earlier model must not remain: a new
    // tally could have the same address.
    template_entries.clear();
    for (const QuestionnaireTally* tally = tally_list.head; tally; tally = tally->next)
        for (int question = 0; question < tally_questions; ++question)
            template_entries[tally][question] = tally->answer_index[question].entry_count;
}

void forget_template_entries() {
    // From here on export_question marks every entry as an answer.
    template_entries.clear();
}

ExportQuestion export_question(const QuestionnaireTally& tally, int question) {
    ExportQuestion out{question + 1, question_text(tally.name, question), {}, {}};
    // The template entries must come first in question_entries: with 3 remembered and 5 entries,
    // positions 0 to 2 are patterns, 3 and 4 answers.
    std::uint32_t patterns = template_entry_count(&tally, question);
    std::uint32_t index = 0;
    // Space for exactly the entries: a doubled vector would need twice.
    const QuestionEntries entries = question_entries(tally, question);
    out.entries.reserve(entries.count);
    for (const AnswerTally* entry : entries)
        out.entries.push_back(export_entry(*entry, index++ < patterns));
    // Comes after the last entry is in, as the percentages depend on the full totals.
    total_question(out);
    return out;
}

// Sums first, then percentages, because each percentage needs its column's final total. Counts of
// 1 and 2 give a total of 3 and then 33 and 67. Old totals and percentages are overwritten, so it
// can run again after the entries change.
void total_question(ExportQuestion& question) {
    for (int column = 0; column < export_columns; ++column) {
        question.totals[column] = 0;
        for (const ExportEntry& entry : question.entries)
            question.totals[column] += entry.counts[column];
    }
    for (ExportEntry& entry : question.entries)
        for (int column = 0; column < export_columns; ++column)
            entry.percents[column] = rounded_percent(entry.counts[column], question.totals[column]);
}

std::string export_name(const QuestionnaireTally& tally) {
    // The name takes at most 8 bytes and may fill them without a NUL, hence strnlen.
    std::string text = utf8_text(tally.name, strnlen(tally.name, 8));
    // For a name of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string utf8_text(const char* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // A line feed stays a line break and a carriage return is dropped, so CR LF becomes LF.
        // Other bytes, a NUL within the length included, go through the glyph table.
        if (c == '\n')
            out += '\n';
        else if (c != '\r')
            platform::append_utf8(out, platform::cp437_glyphs[c]);
    }
    return out;
}

// The initialisers go by position, so they must follow the field order of DocumentPieces.
const DocumentPieces json_pieces = {json_start, json_questionnaire_start, json_question,
                                    json_questionnaire_end, json_end};
const DocumentPieces csv_pieces = {csv_start, no_piece, csv_question, no_end_piece, csv_end};
const DocumentPieces csv_raw_pieces = {csv_start, no_piece, csv_raw_question, no_end_piece,
                                       csv_end};

// A short write sets failed, and nothing is written after that. The text is cleared in any case,
// even without a file, so a document wanted in memory must not pass through here.
void write_buffered(DocumentOut& out) {
    if (out.file != nullptr && !out.failed &&
        std::fwrite(out.text.data(), 1, out.text.size(), out.file) != out.text.size())
        out.failed = true;
    out.text.clear();
}

void write_when_full(DocumentOut& out) {
    constexpr std::size_t piece_size = 64 * 1024;
    // Without a file the text is left to grow whole in memory. The size is tested after appending,
    // so a portion can exceed 64 KB by the last piece.
    if (out.file != nullptr && out.text.size() >= piece_size) write_buffered(out);
}

void write_document(const DocumentPieces& pieces, const DocumentHeading& heading,
                    DocumentOut& out) {
    pieces.start(out, heading);
    bool empty = true;
    for (const QuestionnaireTally* tally = tally_list.head; tally && !out.failed;
         tally = tally->next) {
        const std::string name = export_name(*tally);
        // Until the first questionnaire is written, empty is still true and so also serves as its
        // "first" flag.
        pieces.questionnaire_start(out, name, empty);
        empty = false;
        bool first = true;
        for (int question = 0; question < tally_questions && !out.failed; ++question) {
            // Skipped before first is cleared: the first question actually written gets no comma,
            // whatever its number.
            if (question_entries(*tally, question).empty()) continue;
            // The copy lives only for this call, so one question at a time is held in memory.
            pieces.question(out, name, export_question(*tally, question), first);
            first = false;
        }
        pieces.questionnaire_end(out);
    }
    // Runs even when a failed write ended the loop early; callers learn of the failure from
    // out.failed.
    pieces.end(out, empty);
}
