/*
 * Builds a compact list of questionnaire names from the polls messages and keeps the template text
 * of each question in one flat table. load_catalogue comes first: it fills names and table, which
 * template_field, find_catalogue_index and save_template_file then work on. load_template_tallies
 * takes a separate path through the same file, turning each line into pattern entries of a tally
 * without using the table. Both readers share template_lines and line_buffer, so one reading must
 * end before another starts.
 */
#include "engine/catalogue.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine_reports.h"
#include "engine/line_buffer.h"
#include "engine/tally.h"
#include "engine/text_lines.h"
#include "engine/wildcard.h"
#include "msgfile/message_file.h"
#include "platform/files.h"
#include "support/allocation.h"
#include "support/spr.h"
#include "support/string_helpers.h"

QuestionnaireCatalogue catalogue;
char* template_table;
char* current_message;
MessageFile* polls_message_file;

namespace {

constexpr int first_name_message = 4;
constexpr int template_words = 10;

// The template file being read; one at a time.
TextLines template_lines;

// The next template line of more than 8 characters into line_buffer, its line feed
// removed and its tabs expanded; false at the end of the file.
bool next_template_line() {
    while (read_text_line(template_lines, line_buffer, line_buffer_size)) {
        std::size_t length = std::strlen(line_buffer);
        if (length > 0 && line_buffer[length - 1] == '\n') line_buffer[length - 1] = 0;
        if (std::memchr(line_buffer, '\t', length) != nullptr)
            expand_tabs(line_buffer, line_buffer_size);
        // The 8 characters are the name field, so a line must hold something after it to count.
        if (std::strlen(line_buffer) > 8) return true;
    }
    return false;
}

// The name without its trailing blanks, at most 8 characters.
void trimmed_name(char* out, const char* name) {
    std::size_t length = strnlen(name, 8);
    while (length > 0 && name[length - 1] == ' ') --length;
    std::memcpy(out, name, length);
    out[length] = 0;
}

// Empty slots are left out, so an entry's index can differ from its slot: with slot 1 empty, slot
// 2 becomes entry 1, and slots[1] = 2 still leads to its question messages.
void read_catalogue_names() {
    catalogue.count = 0;
    for (int slot = 0; slot < max_questionnaires; ++slot) {
        current_message = read_message(static_cast<std::int16_t>(first_name_message + slot));
        if (current_message[0] == 0) continue;
        strip_ansi_sequences(current_message);
        // The name needs its own copy, since current_message points into the message file's
        // buffer.
        char* name = static_cast<char*>(alloc_or_die(9));
        copy_bounded(name, current_message, 9);
        catalogue.names[catalogue.count] = name;
        catalogue.slots[catalogue.count] = static_cast<std::int16_t>(slot);
        ++catalogue.count;
    }
}

// True when a number can follow the 8-character name, as "%d" would read it:
// blanks, a sign, a digit. A damaged file's lines mostly fail here, cheaply; a
// line shorter than the name has no number (nor does "%8c" take it).
bool number_follows_name(const char* line) {
    // Must come first: it proves that line + 8 still lies within the text.
    if (std::memchr(line, '\0', 8) != nullptr) return false;
    const char* at = line + 8;
    while (*at == ' ' || (*at >= '\t' && *at <= '\r')) ++at;
    if (*at == '+' || *at == '-') ++at;
    return *at >= '0' && *at <= '9';
}

// Lines that are malformed or name an unknown questionnaire are skipped here, whereas
// tally_template_line ends the run on a bad one. Of two lines for the same question, the later
// replaces the earlier.
void read_template_table(std::FILE* file) {
    start_text_lines(template_lines, file);
    while (next_template_line()) {
        if (!number_follows_name(line_buffer)) continue;
        // Zeroed because "%8c" stores no NUL.
        char name[9] = {};
        int number = 0;
        if (std::sscanf(line_buffer, "%8c%d", name, &number) != 2) continue;
        if (number < 1 || number > questions_per_questionnaire) continue;
        int index = find_catalogue_index(name);
        if (index < 0) continue;
        // The text starts after 8 characters of name, 2 digits and a blank: in "FAVFOOD 02 y*" at
        // offset 11. A shorter line gives an empty field.
        const char* text = std::strlen(line_buffer) > 11 ? line_buffer + 11 : "";
        copy_bounded(template_field(index, number), text, template_field_size);
    }
}

void tally_template_line() {
    TemplatePatterns patterns;
    if (!scan_template_line(line_buffer, patterns))
        report_failure("     Bad template file!",
                       spr("line %lld", static_cast<long long>(template_lines.line_of_last)));
    add_template_patterns(find_or_add_questionnaire(patterns.name), patterns);
}

} // namespace

bool scan_template_line(const char* line, TemplatePatterns& patterns) {
    patterns = TemplatePatterns{};
    char(&w)[template_words][41] = patterns.words;
    // The result counts the name and number too: "FAVFOOD 02 y* n* *" gives 5, so three patterns.
    // Words after the tenth are ignored.
    int count =
        std::sscanf(line, "%8c%d%40s%40s%40s%40s%40s%40s%40s%40s%40s%40s", patterns.name,
                    &patterns.number, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]);
    if (count < 2 || patterns.number < 1 || patterns.number > questions_per_questionnaire)
        return false;
    patterns.count = count - 2;
    // Only after the split, as a blank inside a word would have ended it.
    for (int i = 0; i < patterns.count; ++i) caret_to_space(w[i]);
    return true;
}

void add_template_patterns(QuestionnaireTally* tally, const TemplatePatterns& patterns) {
    for (int i = 0; i < patterns.count; ++i)
        add_pattern_entry(tally, patterns.number - 1, patterns.words[i]);
}

void format_template_line(char* out, std::size_t size, int index, int question, const char* text) {
    // Keeps the columns that read_template_table expects, with the text at offset 11.
    std::snprintf(out, size, "%-8s%2.2d %s", catalogue.names[index], question, text);
}

char* template_field(int index, int question) {
    // Questions count from 1: entry 1, question 3 is field 1 * 20 + 3 - 1 = 22, at byte 1518.
    return template_table +
           (static_cast<std::size_t>(index) * questions_per_questionnaire + question - 1) *
               template_field_size;
}

void load_catalogue() {
    read_catalogue_names();
    if (catalogue.count == 0) return;
    // Zeroed, so a question without a template line reads as an empty field, which saving skips.
    template_table =
        static_cast<char*>(alloc_zeroed(static_cast<std::size_t>(catalogue.count) *
                                        questions_per_questionnaire * template_field_size));
    std::FILE* file = platform::open_file("QORPLRPT.SPC", "rt");
    // A missing template file is no error: the fields just stay empty.
    if (file == nullptr) return;
    read_template_table(file);
    std::fclose(file);
}

// Case and trailing blanks do not matter; with equal names the lowest index wins.
int find_catalogue_index(const char* name_field) {
    char wanted[9];
    trimmed_name(wanted, name_field);
    for (int i = 0; i < catalogue.count; ++i) {
        char name[9];
        trimmed_name(name, catalogue.names[i]);
        if (equals_ignoring_case(wanted, name)) return i;
    }
    return -1;
}

void load_template_tallies() {
    std::FILE* file = platform::open_file("qorplrpt.spc", "rt");
    if (file == nullptr) return;
    start_text_lines(template_lines, file);
    const auto progress = engine_reports().progress;
    while (next_template_line()) {
        // At most 11 characters: the name, the number and the blank after it.
        if (progress != nullptr) progress(line_buffer, strnlen(line_buffer, 11));
        tally_template_line();
    }
    std::fclose(file);
}

// Writes only what the table holds, so lines skipped on loading do not return to the file. The
// whole text is built before the replacement begins.
bool save_template_file() {
    if (catalogue.count == 0) return true;
    std::string text;
    for (int i = 0; i < catalogue.count; ++i) {
        for (int question = 1; question <= questions_per_questionnaire; ++question) {
            const char* field = template_field(i, question);
            if (field[0] == 0) continue;
            // The longest line takes 8 + 2 + 1 + 68 characters and a NUL, 80 bytes of the 101.
            char line[template_field_size + 32];
            format_template_line(line, sizeof line, i, question, field);
            // Text-mode output: the line ends in CR LF.
            text += line;
            text += "\r\n";
        }
    }
    platform::Replacement file;
    if (!platform::begin_replacement("QORPLRPT.SPC", file)) return false;
    // With every field empty nothing is written, but the replacement is still committed.
    if (!text.empty() && !platform::write_replacement(file, text.data(), text.size())) {
        platform::abandon_replacement(file);
        return false;
    }
    return platform::commit_replacement(file);
}

void reset_catalogue() {
    catalogue = QuestionnaireCatalogue{};
    template_table = nullptr;
    current_message = nullptr;
}
