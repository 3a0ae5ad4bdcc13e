// Reading compiled message files (.MCV): the tables are loaded once, each message
// is fetched on demand into one buffer that all message files share.
#include "msgfile/message_file.h"

#include "platform/files.h"
#include "support/allocation.h"
#include "support/fatal_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int stack_depth = 10;
MessageFile* file_stack[stack_depth]; // entry 0 is the current file

// The block holds one byte more than buffer_size, so that every delivered text
// can be terminated after its last byte whatever the file holds.
char* message_buffer = nullptr;
std::size_t buffer_size = 0;
bool truncated = false;
int language = 0;
char tag_text[280];

MessageFile* current_file() {
    return file_stack[0];
}

void push_message_file(MessageFile* file) {
    std::copy_backward(file_stack, file_stack + stack_depth - 1, file_stack + stack_depth);
    file_stack[0] = file;
    file->last_message = -1;
}

std::uint32_t little_endian(const unsigned char* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Reads count items of 2 or 4 bytes and turns them from file order into numbers.
bool read_table(std::FILE* file, void* table, int item_size, std::size_t count) {
    if (std::fread(table, item_size, count, file) != count) return false;
    auto* bytes = static_cast<unsigned char*>(table);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* item = bytes + i * item_size;
        std::uint32_t value = little_endian(item, item_size);
        if (item_size == 4) {
            auto number = static_cast<std::int32_t>(value);
            std::memcpy(item, &number, 4);
        } else {
            auto number = static_cast<std::uint16_t>(value);
            std::memcpy(item, &number, 2);
        }
    }
    return true;
}

void load_variables(MessageFile* file, const char* name) {
    unsigned char raw[16];
    if (std::fseek(file->file, -16, SEEK_END) != 0 || std::fread(raw, 1, 16, file->file) != 16) {
        fatal_error("CANNOT READ \"%s\" VARIABLES", name);
    }
    McvVariables& v = file->variables;
    v.language_list_position = static_cast<std::int32_t>(little_endian(raw, 4));
    v.length_table_position = static_cast<std::int32_t>(little_endian(raw + 4, 4));
    v.pointer_array_position = static_cast<std::int32_t>(little_endian(raw + 8, 4));
    v.language_count = static_cast<std::int16_t>(little_endian(raw + 12, 2));
    v.message_count = static_cast<std::int16_t>(little_endian(raw + 14, 2));
    // Negative counts cannot describe a file.
    if (v.language_count < 0 || v.message_count < 0 ||
        std::fseek(file->file, v.language_list_position, SEEK_SET) != 0) {
        fatal_error("CANNOT READ \"%s\" VARIABLES", name);
    }
}

void load_positions(MessageFile* file, const char* name) {
    std::size_t count = static_cast<std::size_t>(file->variables.message_count) + 1;
    file->positions = static_cast<std::int32_t*>(alloc_or_die(count * sizeof(std::int32_t)));
    if (std::fseek(file->file, file->variables.pointer_array_position, SEEK_SET) != 0 ||
        !read_table(file->file, file->positions, 4, count)) {
        fatal_error("CANNOT READ \"%s\" POINTER ARRAY", name);
    }
}

void load_lengths(MessageFile* file, const char* name) {
    const McvVariables& v = file->variables;
    std::int32_t count = std::int32_t{v.language_count} * v.message_count;
    if (count >= 32768) {
        fatal_error("TOO MANY LANGUAGES (%d) & MESSAGES (%d) IN \"%s\"", v.language_count,
                    v.message_count, name);
    }
    // At least one entry: a file without messages is no reason to run out of memory.
    std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 1;
    file->lengths = static_cast<std::uint16_t*>(alloc_or_die(entries * sizeof(std::uint16_t)));
    if (std::fseek(file->file, v.length_table_position, SEEK_SET) != 0 ||
        !read_table(file->file, file->lengths, 2, static_cast<std::size_t>(count))) {
        fatal_error("CANNOT READ \"%s\" LENGTH TABLE", name);
    }
}

// True when the bytes from start on, length of them, all lie inside the file.
bool inside_file(std::FILE* file, std::int32_t start, std::size_t length) {
    struct stat st;
    if (::fstat(::fileno(file), &st) != 0 || start < 0) return false;
    return static_cast<std::uint64_t>(start) + length <= static_cast<std::uint64_t>(st.st_size);
}

// Seeks to message n of the current file and returns how many bytes to read: the
// stored length cut to the buffer. outside tells whether those bytes reach beyond
// the end of the file; what lies after the cut is never looked at.
std::size_t locate_message(std::int16_t n, bool& outside) {
    MessageFile* file = current_file();
    if (!message_buffer || !file || !file->name) fatal_error("INIMSG NOT CALLED");
    const McvVariables& v = file->variables;
    if (n < 0 || n >= v.message_count) {
        fatal_error("MESSAGE NUMBER %d OUT OF RANGE IN %s", n, file->name);
    }
    std::int32_t start = file->positions[n];
    std::size_t length;
    if (v.language_count <= 1) {
        length = static_cast<std::uint16_t>(static_cast<std::uint16_t>(file->positions[n + 1]) -
                                            static_cast<std::uint16_t>(start));
    } else {
        length =
            file->lengths[static_cast<std::size_t>(n) * static_cast<std::size_t>(v.language_count)];
    }
    language = 0;
    if (std::fseek(file->file, start, SEEK_SET) != 0) {
        fatal_error("CANNOT SEEK MESSAGE NUMBER %d (LANGUAGE %d) IN %s", n, language, file->name);
    }
    truncated = length > buffer_size;
    if (truncated) length = buffer_size;
    outside = !inside_file(file->file, start, length);
    return length;
}

// A cut message ends in "*" and is still terminated.
void mark_truncation() {
    std::size_t star = buffer_size >= 2 ? buffer_size - 2 : 0;
    message_buffer[star] = '*';
    message_buffer[star + 1] = '\0';
}

} // namespace

void reserve_message_buffer(std::uint16_t size) {
    if (buffer_size >= size) return;
    std::size_t block = std::size_t{size} + 1;
    message_buffer =
        static_cast<char*>(message_buffer ? resize_block(message_buffer, buffer_size + 1, block)
                                          : alloc_or_die(block));
    buffer_size = size;
}

MessageFile* inimsg(const char* name) {
    auto* file = static_cast<MessageFile*>(alloc_zeroed(sizeof(MessageFile)));
    push_message_file(file);
    file->file = platform::open_file(name, "rb");
    if (!file->file) fatal_error("CANNOT FIND \"%s\"", name);
    load_variables(file, name);
    load_positions(file, name);
    if (file->variables.language_count > 1) load_lengths(file, name);
    file->name = dup_string(name);
    return file;
}

char* read_message(std::int16_t n) {
    bool outside = false;
    std::size_t length = locate_message(n, outside);
    MessageFile* file = current_file();
    if (outside || std::fread(message_buffer, length, 1, file->file) != 1) {
        fatal_error("CANNOT READ MESSAGE NUMBER %d (LANGUAGE %d) IN %s", n, language, file->name);
    }
    message_buffer[length] = '\0';
    if (truncated) mark_truncation();
    file->last_message = n;
    return message_buffer;
}

// Each line end becomes CR LF while the spare space of the buffer lasts; after
// that line ends stay single bytes and the message counts as cut.
char* read_message_text(std::int16_t n) {
    bool outside = false;
    std::size_t length = locate_message(n, outside);
    MessageFile* file = current_file();
    if (outside) fatal_error("MSG IDX %d READ ERROR IN %s", n, file->name);
    std::size_t spare = buffer_size - length;
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        int c = std::getc(file->file);
        if (c == EOF) fatal_error("MSG IDX %d READ ERROR IN %s", n, file->name);
        bool line_end = c == '\r' || c == '\n';
        if (line_end && spare > 0) {
            message_buffer[out++] = '\r';
            message_buffer[out++] = '\n';
            --spare;
        } else {
            if (line_end) truncated = true;
            message_buffer[out++] = static_cast<char>(c);
        }
    }
    message_buffer[out] = '\0';
    if (truncated) mark_truncation();
    file->last_message = n;
    return message_buffer;
}

bool message_in_file(std::int16_t n) {
    bool outside = false;
    locate_message(n, outside);
    return !outside;
}

// A closed descriptor is also taken off the stack, so that nothing reads it
// after it is released; pop_message_file then makes the file below current.
void close_message_file(MessageFile* file) {
    if (!file || !file->name) return;
    (void)std::fclose(file->file); // read only: nothing to lose
    std::free(file->lengths);
    std::free(file->positions);
    std::free(file->name);
    for (MessageFile*& entry : file_stack) {
        if (entry == file) entry = nullptr;
    }
    std::memset(file, 0, sizeof *file);
    std::free(file);
}

void pop_message_file() {
    std::copy(file_stack + 1, file_stack + stack_depth, file_stack);
    file_stack[stack_depth - 1] = nullptr;
}

void clear_message_file_stack() {
    std::fill(file_stack, file_stack + stack_depth, nullptr);
}

const char* last_message_tag() {
    MessageFile* file = current_file();
    if (file && file->name) {
        (void)std::snprintf(tag_text, sizeof tag_text, "MSG:%s/%d", file->name, file->last_message);
    }
    return tag_text;
}
