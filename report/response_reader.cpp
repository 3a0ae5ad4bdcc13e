#include "report/response_reader.h"

#include <cstring>

#include "report/answer_counter.h"
#include "report/backward_file.h"
#include "report/line_buffer.h"
#include "report/response_line_scanner.h"
#include "report/status_windows.h"
#include "report/tally.h"
#include "report/word_bytes.h"

CountedAnswerHook counted_answer_hook;

namespace {

// Counts the answers on a thread of its own, or null: counted here.
AnswerCounter* answer_counter;

// Before a bad file or line ends the run, the answers of the lines before it are
// counted: memory running out on one of them is then what the run reports, as
// when counting line by line.
void count_given_answers() {
    AnswerCounter* counter = answer_counter;
    answer_counter = nullptr;
    if (counter != nullptr) finish_answer_counter(counter);
}

// The questionnaire and user of the last line that got past the line checks, and
// whether that user was already counted: the lines of one visit come together,
// and only a user's line of question 1 makes the user counted.
struct LastUser {
    char name[8];
    char user_id[29];
    std::size_t user_id_length;
    QuestionnaireTally* tally; // null: none yet
    bool counted;
    // When that line had the usual layout: its columns 0 to 7 and 11 to 43 (a
    // line that repeats them is of the same user, with its fields in the same
    // places) and the offset just past its fourth field; else usual_rest is 0.
    std::uint64_t columns[6];
    std::ptrdiff_t usual_rest;
};
LastUser last_user;

// Columns 0 to 7 and 11 to 43 of a line of at least 44 characters.
void load_columns(const char* line, std::uint64_t (&columns)[6]) {
    columns[0] = load_word(line);
    columns[1] = load_word(line + 11);
    columns[2] = load_word(line + 19);
    columns[3] = load_word(line + 27);
    columns[4] = load_word(line + 35);
    columns[5] = load_word(line + 36);
}

// A line of the last user's visit laid out as its line before: its fields are
// found as the scanner would find them, without scanning.
bool repeats_last_user(const char* line, std::size_t length, FieldsInLine& fields,
                       const char*& rest) {
    if (last_user.usual_rest == 0 || length < 44 || !usual_number(line)) return false;
    std::uint64_t columns[6];
    load_columns(line, columns);
    std::uint64_t differ = 0;
    for (int k = 0; k < 6; ++k) differ |= columns[k] ^ last_user.columns[k];
    if (differ != 0) return false;
    fields.number = (line[8] - '0') * 10 + (line[9] - '0');
    fields.user_id = line + 11;
    fields.user_id_length = last_user.user_id_length;
    fields.fourth = line[last_user.usual_rest - 1];
    rest = line + last_user.usual_rest;
    return true;
}

bool same_as_last_user(const char* line, const FieldsInLine& fields) {
    return last_user.tally != nullptr && fields.user_id_length == last_user.user_id_length &&
           std::memcmp(line, last_user.name, 8) == 0 &&
           std::memcmp(fields.user_id, last_user.user_id, fields.user_id_length) == 0;
}

void remember_user(const char* line, const FieldsInLine& fields, const char* rest,
                   QuestionnaireTally* tally, bool counted) {
    std::memcpy(last_user.name, line, 8);
    std::memcpy(last_user.user_id, fields.user_id, fields.user_id_length);
    last_user.user_id_length = fields.user_id_length;
    last_user.tally = tally;
    last_user.counted = counted;
    last_user.usual_rest = fields.usual ? rest - line : 0;
    if (fields.usual) load_columns(line, last_user.columns);
}

// The questionnaire of the last line looked up: lines of one questionnaire come
// in runs.
struct LastQuestionnaire {
    std::uint64_t name;        // the line's first eight bytes
    QuestionnaireTally* tally; // null: none yet
};
LastQuestionnaire last_questionnaire;

QuestionnaireTally* questionnaire_of(const char* line) {
    std::uint64_t name = load_word(line);
    if (last_questionnaire.tally != nullptr && last_questionnaire.name == name)
        return last_questionnaire.tally;
    char text[9] = {};
    std::memcpy(text, line, 8);
    last_questionnaire = {name, find_or_add_questionnaire(text)};
    return last_questionnaire.tally;
}

// Counts the answer of a line whose user is not counted yet.
void count_answer(const char* line, std::size_t length, FieldsInLine& fields, const char* rest,
                  QuestionnaireTally* tally) {
    int count = scan_fifth(rest, line + length, fields);
    char sex = count == 5 ? fields.fourth : ' ';
    char payment = count == 5 ? fields.fifth : fields.fourth;
    int question = fields.number - 1;
    const char* answer = length > 45 ? line + 45 : line + length;
    auto answer_length = static_cast<std::size_t>(line + length - answer);
    if (counted_answer_hook != nullptr)
        counted_answer_hook(tally, question, answer, answer_length, sex != 'F', payment == 'P');
    else if (answer_counter != nullptr)
        count_later(answer_counter, tally, question, answer, answer_length, sex != 'F',
                    payment == 'P');
    else
        tally_answer(tally, question, answer, answer_length, sex != 'F', payment == 'P');
    if (question == 0) {
        add_seen_user(tally, fields.user_id, fields.user_id_length);
        last_user.counted = true;
    }
}

// Checks and counts a line that does not repeat the last user's line.
[[gnu::noinline]] void count_other_line(const char* line, std::size_t length) {
    FieldsInLine fields;
    const char* rest;
    if (scan_four_fields(line, line + length, fields, rest) != 4 || fields.number < 1 ||
        fields.number > 20) {
        count_given_answers();
        show_error_and_exit("   Bad QORPRSPS.TXT file!");
    }
    // The line is sound with four fields or five: an already counted user's
    // line is passed over without looking for the fifth.
    QuestionnaireTally* tally;
    if (same_as_last_user(line, fields)) {
        if (last_user.counted) return;
        tally = last_user.tally;
    } else {
        tally = questionnaire_of(line);
        bool counted = user_seen(tally, fields.user_id, fields.user_id_length);
        remember_user(line, fields, rest, tally, counted);
        if (counted) return;
    }
    count_answer(line, length, fields, rest, tally);
}

// The line holds no NUL or CR and its tabs are expanded; length is at most 254.
// A control-free line holds no byte below 14.
void count_response_line(const char* line, std::size_t length, bool control_free) {
    if (length <= 8) return;
    // After "Reading ": the line's first 11 characters.
    if (control_free && length >= 11)
        show_plain_progress(line);
    else
        show_progress(line, length < 11 ? length : 11);
    FieldsInLine fields;
    const char* rest;
    if (repeats_last_user(line, length, fields, rest) && fields.number >= 1 &&
        fields.number <= 20) {
        if (!last_user.counted) count_answer(line, length, fields, rest, last_user.tally);
        return;
    }
    count_other_line(line, length);
}

// True when the bytes are the line as it is to be parsed: no NUL, CR or tab.
bool is_plain(const char* data, std::size_t size) {
    std::size_t i = 0;
    // Eight bytes at a time while none of them is below 14 (the test may also
    // fire on a byte just above a low one; the byte loop then decides).
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = load_word(data + i);
        if (bytes_below(word, 14) != 0) break;
    }
    for (; i < size; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (c <= '\r' && (c == 0 || c == '\t' || c == '\r')) return false;
    }
    return true;
}

// Counts the lines before the ones already read that lie whole in the block and
// need no change but their final CR, newest first, up to the first that does not.
void count_block_lines(BackwardFile& file) {
    const FileBlock& block = file.block;
    std::int64_t end = file.unread - block.start;
    std::int64_t below = file.line_feeds_below;
    if (end < 0 || end > block.length) return;
    while (below > 0 && block.line_feeds[below - 1] >= end) --below;
    // The line from start to end, when it needs no change but its final CR.
    auto count_whole_line = [&](std::int64_t start) {
        const char* data = block.data + start;
        auto size = static_cast<std::size_t>(end - start);
        if (size > 0 && data[size - 1] == '\r') --size;
        if (size >= line_buffer_size || !(block.plain || is_plain(data, size))) return false;
        count_response_line(data, size, block.control_free);
        return true;
    };
    for (; below > 0 && count_whole_line(block.line_feeds[below - 1] + 1); --below)
        end = block.line_feeds[below - 1];
    // The file's first line, when this block begins the file.
    if (below == 0 && block.start == 0 && end > 0 && count_whole_line(0)) end = 0;
    file.unread = block.start + end;
    file.line_feeds_below = below;
}

// Counts the line before the ones already read from a copy made as for any
// reader of the file. False at the beginning of the file.
bool count_previous_line(BackwardFile& file) {
    if (!read_line_backwards(line_buffer, line_buffer_size, file)) return false;
    if (std::strchr(line_buffer, '\t') != nullptr) expand_tabs(line_buffer, line_buffer_size);
    count_response_line(line_buffer, std::strlen(line_buffer), false);
    return true;
}

} // namespace

void read_responses() {
    force_new_answers = false;
    last_user = LastUser{};
    last_questionnaire = LastQuestionnaire{};
    BackwardFile file = open_backwards("qorprsps.txt");
    file.before_error = count_given_answers;
    // A file of one block is counted before a thread would have started.
    answer_counter =
        file.prefetch != nullptr && !counted_answer_hook ? start_answer_counter() : nullptr;
    // Also when a bad line ends the run by unwinding (tests) rather than exit.
    struct Closer {
        BackwardFile& file;
        ~Closer() {
            stop_answer_counter(answer_counter);
            answer_counter = nullptr;
            close_backwards(file);
        }
    } closer{file};
    do count_block_lines(file);
    while (count_previous_line(file));
    count_given_answers();
}
