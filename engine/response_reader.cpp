// The batch path: "qorprsps.txt" counted into the tally model, newest line
// first. The file comes from backward_file a block at a time; every line that
// lies whole in a plain block is counted where it stands (count_block_lines), and
// the rest are copied and cleaned by the backward reader (count_previous_line).
// Each line shows its progress, is scanned (response_line_scanner), checked
// against the rules of who is counted (response_rules), and its answer goes to the
// answer counter's threads, to the caller's keep function, or straight into the
// model. Progress and failures go through engine_reports.
//
// Why so: on a large file the main thread's work per line is the run's limit, so
// a line is looked at in place, a repeated user's line costs a few word compares,
// and looking answers up, the larger half of the work, runs on threads of its
// own, two where two processors can run them (bench/README.md has the figures).
//
// Invariants: the lines are counted exactly as reading the file line by line
// with the C library would count them (the tests compare the two on random files
// with every kind of faulty byte); a bad line or file ends the run only after the
// answers of the lines before it are counted.
#include "engine/response_reader.h"

#include <cstring>

#include "engine/answer_counter.h"
#include "engine/backward_file.h"
#include "engine/engine_reports.h"
#include "engine/line_buffer.h"
#include "engine/response_line_scanner.h"
#include "engine/response_rules.h"
#include "engine/tally.h"
#include "engine/text_lines.h"
#include "engine/word_bytes.h"
#include "support/spr.h"

namespace {

// Counts the answers on a thread of its own, or null: counted here.
AnswerCounter* answer_counter;
// Where the counted answers go instead, or null (read_responses' keep).
CountedAnswerHook kept_answers;
// Shows each line's progress, or null: no one can see it.
void (*progress)(const char* text, std::size_t length);

// The responses file and where the line being counted ends in it, so that a bad
// line can be named by its number.
int responses_descriptor = -1;
std::int64_t line_end;

// Before a bad file or line ends the run, the answers of the lines before it are
// counted: memory running out on one of them is then what the run reports, as
// when counting line by line.
void finish_counting() {
    AnswerCounter* counter = answer_counter;
    answer_counter = nullptr;
    if (counter != nullptr) finish_answer_counter(counter);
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
    if (kept_answers != nullptr)
        kept_answers(tally, question, answer, answer_length, sex != 'F', payment == 'P');
    else if (answer_counter != nullptr)
        count_later(answer_counter, tally, question, answer, answer_length, sex != 'F',
                    payment == 'P');
    else
        tally_answer(tally, question, answer, answer_length, sex != 'F', payment == 'P');
    note_answer_counted(tally, fields);
}

// Scans the four fields of a line that does not repeat the last user's line; a
// line without them, or with a question number outside 1 to 20, fails the run.
[[gnu::noinline]] void scan_other_line(const char* line, std::size_t length, FieldsInLine& fields,
                                       const char*& rest) {
    if (scan_four_fields(line, line + length, fields, rest) == 4 && fields.number >= 1 &&
        fields.number <= 20)
        return;
    finish_counting();
    const auto number = static_cast<long long>(line_number_at(responses_descriptor, line_end));
    report_failure("   Bad QORPRSPS.TXT file!", spr("line %lld", number));
}

// The line holds no NUL or CR and its tabs are expanded; length is at most 254.
void count_response_line(const char* line, std::size_t length) {
    if (length <= 8) return;
    // After "Reading ": the line's first 11 characters.
    if (progress != nullptr) progress(line, length < 11 ? length : 11);
    FieldsInLine fields;
    const char* rest;
    const bool repeat =
        repeats_last_user(line, length, fields, rest) && fields.number >= 1 && fields.number <= 20;
    if (!repeat) scan_other_line(line, length, fields, rest);
    // The line is sound with four fields or five: an already counted user's line
    // is passed over without looking for the fifth.
    if (QuestionnaireTally* tally = questionnaire_to_count(line, fields, rest, repeat))
        count_answer(line, length, fields, rest, tally);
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

// Counts the line of the block from start to end, when it needs no change but
// its final CR; false when it does. Inlined: it runs for almost every line.
[[gnu::always_inline]] inline bool count_whole_line(const FileBlock& block, std::int64_t start,
                                                    std::int64_t end) {
    const char* data = block.data + start;
    auto size = static_cast<std::size_t>(end - start);
    if (size > 0 && data[size - 1] == '\r') --size;
    if (size >= line_buffer_size || !(block.plain || is_plain(data, size))) return false;
    line_end = block.start + end;
    count_response_line(data, size);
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
    for (; below > 0 && count_whole_line(block, block.line_feeds[below - 1] + 1, end); --below)
        end = block.line_feeds[below - 1];
    // The file's first line, when this block begins the file.
    if (below == 0 && block.start == 0 && end > 0 && count_whole_line(block, 0, end)) end = 0;
    file.unread = block.start + end;
    file.line_feeds_below = below;
}

// Counts the line before the ones already read from a copy made as for any
// reader of the file. False at the beginning of the file.
bool count_previous_line(BackwardFile& file) {
    line_end = file.unread;
    if (!read_line_backwards(line_buffer, line_buffer_size, file)) return false;
    if (std::strchr(line_buffer, '\t') != nullptr) expand_tabs(line_buffer, line_buffer_size);
    count_response_line(line_buffer, std::strlen(line_buffer));
    return true;
}

} // namespace

void read_responses(CountedAnswerHook keep) {
    forget_last_user();
    kept_answers = keep;
    progress = engine_reports().progress;
    BackwardFile file = open_backwards("qorprsps.txt", finish_counting);
    responses_descriptor = file.descriptor;
    // A file of one block is counted before a thread would have started.
    answer_counter =
        file.prefetch != nullptr && keep == nullptr
            ? start_answer_counter(counting_threads(file.block.start + file.block.length))
            : nullptr;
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
    finish_counting();
}
