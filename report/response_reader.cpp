#include "report/response_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/files.h"
#include "report/answer_counter.h"
#include "report/block_prefetch.h"
#include "report/status_windows.h"
#include "report/tally.h"
#include "report/word_bytes.h"
#include "support/spr.h"

CountedAnswerHook counted_answer_hook;

namespace {

std::int64_t block_size_in_use = backward_block_size;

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

[[noreturn]] void bad_file(const char* name) {
    count_given_answers();
    show_error_and_exit(spr("   Bad %s file!", name));
}

void read_exactly(const BackwardFile& file, char* destination, std::int64_t size,
                  std::int64_t offset) {
    if (!read_file_bytes(file.descriptor, destination, size, offset)) bad_file(file.name);
}

// What scan_block has found so far.
struct BlockScan {
    std::int64_t line_feeds;
    bool changes;  // a NUL, a tab, or a CR not followed by a line feed
    bool controls; // a byte below 14 but line feeds and CRs
    bool cr_last;  // the last byte scanned was a CR
};

void scan_bytes(FileBlock& block, std::int64_t from, std::int64_t to, BlockScan& scan) {
    for (std::int64_t i = from; i < to; ++i) {
        char c = block.data[i];
        scan.changes |= c == 0 || c == '\t' || (scan.cr_last && c != '\n');
        scan.controls |= c >= 0 && c < 14 && c != '\n' && c != '\r';
        scan.cr_last = c == '\r';
        if (c == '\n') block.line_feeds[scan.line_feeds++] = static_cast<std::int32_t>(i);
    }
}

#if defined(__SSE2__)
// Sixteen bytes at a time: the mask of their line feeds, and a flag for each
// byte at or below CR that is neither a line feed nor a CR before one (the byte
// after the sixteen is read too). A chunk with such a byte, or one that follows
// a CR that the byte loop left undecided, has its bytes looked at one by one; a
// chunk taken whole never ends undecided.
std::int64_t scan_chunks(FileBlock& block, BlockScan& scan) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::int64_t i = 0;
    for (; i + 17 <= block.length; i += 16) {
        auto at = [&](std::int64_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data + offset));
        };
        __m128i bytes = at(i);
        __m128i feeds = _mm_cmpeq_epi8(bytes, line_feed);
        __m128i crs = _mm_cmpeq_epi8(bytes, cr);
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, cr), bytes);
        __m128i fed_crs = _mm_and_si128(crs, _mm_cmpeq_epi8(at(i + 1), line_feed));
        __m128i odd = _mm_andnot_si128(_mm_or_si128(feeds, fed_crs), low);
        if (_mm_movemask_epi8(odd) != 0 || scan.cr_last) {
            scan_bytes(block, i, i + 16, scan);
            continue;
        }
        for (auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(feeds)); mask != 0;
             mask &= mask - 1)
            block.line_feeds[scan.line_feeds++] =
                static_cast<std::int32_t>(i + std::countr_zero(mask));
    }
    return i;
}
#else
std::int64_t scan_chunks(FileBlock&, BlockScan&) {
    return 0;
}
#endif

// Finds the block's line feeds, whether any line lying whole in it needs a
// change but its final CR (a CR as last byte counts as one), and whether it holds
// a control character.
void scan_block(FileBlock& block) {
    BlockScan scan{};
    scan_bytes(block, scan_chunks(block, scan), block.length, scan);
    block.line_feed_count = scan.line_feeds;
    block.plain = !scan.changes && !scan.cr_last;
    block.control_free = block.plain && !scan.controls;
}

void load_block_ending_at(BackwardFile& file, std::int64_t end) {
    BlockTaken taken =
        file.prefetch ? take_block(file.prefetch, end, file.block) : BlockTaken::not_ahead;
    if (taken == BlockTaken::read_failed) bad_file(file.name);
    if (taken == BlockTaken::not_ahead) {
        FileBlock& block = file.block;
        block.start = end > batch_block_size() ? end - batch_block_size() : 0;
        block.length = end - block.start;
        read_exactly(file, block.data, block.length, block.start);
        scan_block(block);
    }
    file.line_feeds_below = file.block.line_feed_count;
}

bool in_block(const BackwardFile& file, std::int64_t offset) {
    return offset >= file.block.start && offset < file.block.start + file.block.length;
}

// Offset of the last line feed before end, or -1.
std::int64_t previous_line_feed(BackwardFile& file, std::int64_t end) {
    while (end > 0) {
        if (!in_block(file, end - 1)) load_block_ending_at(file, end);
        const FileBlock& block = file.block;
        std::int64_t& below = file.line_feeds_below;
        while (below > 0 && block.line_feeds[below - 1] >= end - block.start) --below;
        if (below > 0) return block.start + block.line_feeds[below - 1];
        end = block.start;
    }
    return -1;
}

// Appends bytes to the line, CR bytes dropped and NUL bytes as blanks.
int append_line_bytes(char* line, int copied, int limit, const char* data, std::int64_t size) {
    std::int64_t room = limit - copied;
    if (size <= 0) return copied;
    if (size <= room && !std::memchr(data, '\r', size) && !std::memchr(data, 0, size)) {
        std::memcpy(line + copied, data, size);
        return copied + static_cast<int>(size);
    }
    for (std::int64_t i = 0; i < size && copied < limit; ++i)
        if (data[i] != '\r') line[copied++] = data[i] == 0 ? ' ' : data[i];
    return copied;
}

// The first characters of the line [start, end); lines that run past the block
// take their remainder from small reads.
int copy_line_start(BackwardFile& file, std::int64_t start, std::int64_t end, char* line,
                    int limit) {
    int copied = 0;
    char scratch[512];
    while (start < end && copied < limit) {
        std::int64_t size;
        const char* data;
        if (in_block(file, start)) {
            data = file.block.data + (start - file.block.start);
            size = std::min(end, file.block.start + file.block.length) - start;
        } else {
            size = std::min<std::int64_t>(end - start, sizeof scratch);
            read_exactly(file, scratch, size, start);
            data = scratch;
        }
        copied = append_line_bytes(line, copied, limit, data, size);
        start += size;
    }
    line[copied] = 0;
    return copied;
}

bool is_c_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

const char* skip_spaces(const char* s, const char* end) {
    // User-IDs are padded with blanks: eight at a time first.
    while (end - s >= 8) {
        std::uint64_t others = load_word(s) ^ ' ' * byte_ones;
        if (others != 0) {
            // The blanks before the first other byte (the lowest one in memory order).
            if constexpr (std::endian::native == std::endian::little)
                s += std::countr_zero(others) / 8;
            break;
        }
        s += 8;
    }
    while (s < end && is_c_space(*s)) ++s;
    return s;
}

// "%Ns" without the copy: where the word stands and its length; false when the
// text ends before a word.
bool find_word(const char*& s, const char* end, std::size_t width, const char*& word,
               std::size_t& length) {
    s = skip_spaces(s, end);
    if (s == end) return false;
    word = s;
    const char* limit = static_cast<std::size_t>(end - s) > width ? s + width : end;
    // Eight at a time while no byte is below 33 and so none can be a space.
    while (limit - s >= 8) {
        std::uint64_t bytes = load_word(s);
        std::uint64_t low = bytes_below(bytes, 33);
        if (low != 0) {
            // The lowest flag in memory order is the first byte below 33.
            if constexpr (std::endian::native == std::endian::little)
                s += std::countr_zero(low) / 8;
            break;
        }
        s += 8;
    }
    while (s < limit && !is_c_space(*s)) ++s;
    length = static_cast<std::size_t>(s - word);
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "%d": the digits go through strtol (a 64-bit long, saturating on overflow) and the
// result is stored in an int, keeping its low 32 bits.
bool scan_number(const char*& s, const char* end, int& number) {
    s = skip_spaces(s, end);
    if (s == end) return false;
    bool negative = *s == '-';
    const char* digits = *s == '-' || *s == '+' ? s + 1 : s;
    if (digits == end || !is_digit(*digits)) return false;
    std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    bool saturated = false;
    for (s = digits; s < end && is_digit(*s); ++s) {
        if (value > limit / 10) saturated = true;
        if (saturated) continue;
        value = value * 10 + (*s - '0');
        if (value > limit) saturated = true;
    }
    if (saturated) value = limit;
    auto as_long = static_cast<std::int64_t>(negative ? 0 - value : value);
    number = static_cast<int>(as_long);
    return true;
}

// The fields of a response line where they stand in it.
struct FieldsInLine {
    int number;
    const char* user_id;
    std::size_t user_id_length;
    char fourth; // first character of the fourth field
    char fifth;
    bool usual; // found by scan_usual_layout
};

// One bit per byte, bit i for byte i in memory order, from a word with flags in
// the bytes' high bits.
std::uint32_t byte_bits(std::uint64_t flags) {
    return static_cast<std::uint32_t>(((flags >> 7) * 0x0102040810204080ULL) >> 56);
}

// Flags the bytes of the word that are 33 or more (so no space), exactly.
std::uint64_t above_blank(std::uint64_t word) {
    return (((word & 0x7f * byte_ones) + (0x80 - 33) * byte_ones) | word) & 0x80 * byte_ones;
}

// Flags the bytes of the word that are blanks, exactly.
std::uint64_t blanks(std::uint64_t word) {
    std::uint64_t others = word ^ ' ' * byte_ones;
    return ~(((others & 0x7f * byte_ones) + 0x7f * byte_ones) | others) & 0x80 * byte_ones;
}

// Checks columns 11 to 43 of a line with at least 44 characters: a user-ID of 1
// to 29 characters from column 11, blanks up to column 40, the fourth field in
// column 41 (or, after blanks, in 43). Finds the fields there when they are so.
bool check_usual_columns(const char* line, FieldsInLine& fields, const char*& rest) {
    // Bit i for column 11 + i, columns 11 to 42.
    std::uint32_t word_bytes = 0, blank_bytes = 0;
    for (int k = 0; k < 4; ++k) {
        std::uint64_t word = load_word(line + 11 + 8 * k);
        word_bytes |= byte_bits(above_blank(word)) << 8 * k;
        blank_bytes |= byte_bits(blanks(word)) << 8 * k;
    }
    constexpr std::uint32_t id_columns = (1u << 30) - 1;
    std::uint32_t id_blanks = blank_bytes & id_columns;
    if (id_blanks == 0) return false;
    int id_length = std::countr_zero(id_blanks);
    if ((word_bytes & id_columns) != (1u << id_length) - 1 ||
        ((word_bytes | blank_bytes) & id_columns) != id_columns || id_length == 0)
        return false;
    if ((word_bytes >> 30 & 1) != 0) {
        fields.fourth = line[41];
        rest = line + 42;
    } else if ((blank_bytes >> 30) == 3 && static_cast<unsigned char>(line[43]) > ' ') {
        fields.fourth = line[43];
        rest = line + 44;
    } else {
        return false;
    }
    fields.user_id = line + 11;
    fields.user_id_length = static_cast<std::size_t>(id_length);
    return true;
}

// Two digits in columns 8 and 9 and a blank in column 10.
bool usual_number(const char* line) {
    return is_digit(line[8]) && is_digit(line[9]) && line[10] == ' ';
}

// The usual layout, checked with a few word-wide operations: usual_number and
// columns 11 to 43 as check_usual_columns wants them. Scans as scan_four_fields
// and returns true when the line is laid out so; false leaves the line to the
// exact scanner.
bool scan_usual_layout(const char* line, const char* end, FieldsInLine& fields, const char*& rest) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (end - line < 44 || !usual_number(line) || !check_usual_columns(line, fields, rest))
        return false;
    fields.number = (line[8] - '0') * 10 + (line[9] - '0');
    return true;
}

// Scans [line, end), which holds no NUL, as "%8c%d%29s%1s" (the fifth field is
// left to scan_fifth, from rest on): the count of fields converted, or -1 for an
// empty line.
int scan_four_fields(const char* line, const char* end, FieldsInLine& fields, const char*& rest) {
    fields.usual = scan_usual_layout(line, end, fields, rest);
    if (fields.usual) return 4;
    if (line == end) return -1;
    const char* s = end - line > 8 ? line + 8 : end;
    if (skip_spaces(s, end) == end || !scan_number(s, end, fields.number)) return 1;
    if (!find_word(s, end, 29, fields.user_id, fields.user_id_length)) return 2;
    const char* word;
    std::size_t length;
    if (!find_word(s, end, 1, word, length)) return 3;
    fields.fourth = *word;
    rest = s;
    return 4;
}

// 5 when a fifth field follows the fourth, else 4.
int scan_fifth(const char* rest, const char* end, FieldsInLine& fields) {
    // Usually one blank and the code.
    if (end - rest >= 2 && rest[0] == ' ' && static_cast<unsigned char>(rest[1]) > ' ') {
        fields.fifth = rest[1];
        return 5;
    }
    const char* word;
    std::size_t length;
    if (!find_word(rest, end, 1, word, length)) return 4;
    fields.fifth = *word;
    return 5;
}

// Scans [line, end), which holds no NUL, as "%8c%d%29s%1s%1s"; see
// scan_response_line.
int scan_fields(const char* line, const char* end, FieldsInLine& fields) {
    const char* rest;
    int count = scan_four_fields(line, end, fields, rest);
    return count == 4 ? scan_fifth(rest, end, fields) : count;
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

std::int64_t batch_block_size() {
    return block_size_in_use;
}

void set_batch_block_size_for_tests(std::int64_t size) {
    block_size_in_use = size > 0 ? size : backward_block_size;
}

BackwardFile open_backwards(const char* name) {
    std::FILE* stream = platform::open_file(name, "rb");
    if (stream == nullptr) show_error_and_exit(spr("  Can't open %s!", name));
    BackwardFile file{};
    file.stream = stream;
    file.descriptor = fileno(stream);
    file.name = name;
    off_t size = lseek(file.descriptor, 0, SEEK_END);
    if (size < 0) bad_file(name);
    const std::int64_t block_size = batch_block_size();
    if (!allocate_block(file.block, block_size, size > block_size)) show_out_of_memory();
    file.unread = size;
    if (size > 0) {
        load_block_ending_at(file, size);
        if (file.block.data[file.block.length - 1] == '\n') file.unread = size - 1;
        file.prefetch =
            start_block_prefetch(file.descriptor, file.block.start, block_size, scan_block);
    }
    return file;
}

bool read_line_backwards(char* buffer, int size, BackwardFile& file) {
    if (file.unread == 0) return false;
    std::int64_t end = file.unread;
    std::int64_t line_feed = previous_line_feed(file, end);
    file.unread = line_feed < 0 ? 0 : line_feed;
    int copied = copy_line_start(file, line_feed + 1, end, buffer, size - 1);
    // At the beginning of the file a line of nothing but CR bytes is no line.
    return copied > 0 || line_feed >= 0;
}

void close_backwards(BackwardFile& file) {
    stop_block_prefetch(file.prefetch);
    file.prefetch = nullptr;
    std::fclose(file.stream);
    free_block(file.block);
}

int scan_response_line(const char* line, ResponseFields& fields) {
    FieldsInLine found;
    std::size_t length = std::strlen(line);
    int count = scan_fields(line, line + length, found);
    if (count >= 1) {
        std::size_t n = length < 8 ? length : 8;
        std::memcpy(fields.name, line, n);
        fields.name[n] = 0;
    }
    if (count >= 2) fields.number = found.number;
    if (count >= 3) {
        std::memcpy(fields.user_id, found.user_id, found.user_id_length);
        fields.user_id[found.user_id_length] = 0;
    }
    if (count >= 4) fields.sex[0] = found.fourth, fields.sex[1] = 0;
    if (count >= 5) fields.payment[0] = found.fifth, fields.payment[1] = 0;
    return count;
}

void read_responses() {
    force_new_answers = false;
    last_user = LastUser{};
    last_questionnaire = LastQuestionnaire{};
    BackwardFile file = open_backwards("qorprsps.txt");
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
