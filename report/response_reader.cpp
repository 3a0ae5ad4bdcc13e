#include "report/response_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/files.h"
#include "report/status_windows.h"
#include "report/tally.h"
#include "support/spr.h"

char line_buffer[line_buffer_size];

void expand_tabs(char* text, int size) {
    int length = static_cast<int>(std::strlen(text));
    for (int k = 0; text[k] != 0; ++k) {
        if (text[k] != '\t') continue;
        int pad = 7 - k % 8;
        if (length + pad >= size) continue;
        std::memmove(text + k + pad, text + k, length - k + 1);
        std::memset(text + k, ' ', pad + 1);
        length += pad;
        k += pad;
    }
}

namespace {

[[noreturn]] void bad_file(const char* name) {
    show_error_and_exit(spr("   Bad %s file!", name));
}

void read_exactly(const BackwardFile& file, char* destination, std::int64_t size,
                  std::int64_t offset) {
    while (size > 0) {
        ssize_t got = pread(file.descriptor, destination, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) bad_file(file.name);
        destination += got;
        offset += got;
        size -= got;
    }
}

void load_block_ending_at(BackwardFile& file, std::int64_t end) {
    std::int64_t start = end > backward_block_size ? end - backward_block_size : 0;
    read_exactly(file, file.block, end - start, start);
    file.block_start = start;
    file.block_length = end - start;
}

bool in_block(const BackwardFile& file, std::int64_t offset) {
    return offset >= file.block_start && offset < file.block_start + file.block_length;
}

// Offset of the last line feed before end, or -1.
std::int64_t previous_line_feed(BackwardFile& file, std::int64_t end) {
    while (end > 0) {
        if (!in_block(file, end - 1)) load_block_ending_at(file, end);
        std::int64_t length = end - file.block_start;
        if (auto hit = static_cast<const char*>(memrchr(file.block, '\n', length)))
            return file.block_start + (hit - file.block);
        end = file.block_start;
    }
    return -1;
}

// Appends bytes to the line, CR bytes dropped and NUL bytes as blanks.
int append_line_bytes(char* line, int copied, int limit, const char* data, std::int64_t size) {
    std::int64_t room = limit - copied;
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
            data = file.block + (start - file.block_start);
            size = std::min(end, file.block_start + file.block_length) - start;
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

const char* skip_spaces(const char* s) {
    while (is_c_space(*s)) ++s;
    return s;
}

// "%Ns": false when the text ends before a word.
bool scan_word(const char*& s, char* word, int width) {
    s = skip_spaces(s);
    if (*s == 0) return false;
    int n = 0;
    while (n < width && *s != 0 && !is_c_space(*s)) word[n++] = *s++;
    word[n] = 0;
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// "%d": the digits go through strtol (a 64-bit long, saturating on overflow) and the
// result is stored in an int, keeping its low 32 bits.
bool scan_number(const char*& s, int& number) {
    s = skip_spaces(s);
    bool negative = *s == '-';
    const char* digits = *s == '-' || *s == '+' ? s + 1 : s;
    if (!is_digit(*digits)) return false;
    std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    std::uint64_t value = 0;
    bool saturated = false;
    for (s = digits; is_digit(*s); ++s) {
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

void count_response_line(char* line) {
    if (std::strchr(line, '\t') != nullptr) expand_tabs(line, line_buffer_size);
    std::size_t length = std::strlen(line);
    if (length <= 8) return;
    show_progress(spr("%.11s", line));
    ResponseFields fields;
    int count = scan_response_line(line, fields);
    if ((count != 5 && count != 4) || fields.number < 1 || fields.number > 20)
        show_error_and_exit("   Bad QORPRSPS.TXT file!");
    char sex = count == 5 ? fields.sex[0] : ' ';
    char payment = count == 5 ? fields.payment[0] : fields.sex[0];
    int question = fields.number - 1;
    QuestionnaireTally* tally = find_or_add_questionnaire(fields.name);
    if (user_seen(tally, fields.user_id)) return;
    AnswerTally* entry = find_or_add_answer(tally, question, length > 45 ? line + 45 : "");
    ++entry->total;
    if (sex != 'F') ++entry->male;
    if (payment == 'P') ++entry->paid;
    if (question == 0) add_seen_user(tally, fields.user_id);
}

} // namespace

BackwardFile open_backwards(const char* name) {
    std::FILE* stream = platform::open_file(name, "rb");
    if (stream == nullptr) show_error_and_exit(spr("  Can't open %s!", name));
    BackwardFile file{};
    file.stream = stream;
    file.descriptor = fileno(stream);
    file.name = name;
    off_t size = lseek(file.descriptor, 0, SEEK_END);
    if (size < 0) bad_file(name);
    file.block = static_cast<char*>(allocate_or_error(backward_block_size));
    file.unread = size;
    if (size > 0) {
        load_block_ending_at(file, size);
        if (file.block[file.block_length - 1] == '\n') file.unread = size - 1;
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
    std::fclose(file.stream);
    std::free(file.block);
    file.block = nullptr;
}

int scan_response_line(const char* line, ResponseFields& fields) {
    if (*line == 0) return -1;
    int n = 0;
    for (; n < 8 && line[n] != 0; ++n) fields.name[n] = line[n];
    fields.name[n] = 0;
    const char* s = line + n;
    if (*skip_spaces(s) == 0 || !scan_number(s, fields.number)) return 1;
    if (!scan_word(s, fields.user_id, 29)) return 2;
    if (!scan_word(s, fields.sex, 1)) return 3;
    if (!scan_word(s, fields.payment, 1)) return 4;
    return 5;
}

void read_responses() {
    force_new_answers = false;
    BackwardFile file = open_backwards("qorprsps.txt");
    while (read_line_backwards(line_buffer, line_buffer_size, file))
        count_response_line(line_buffer);
    close_backwards(file);
}
