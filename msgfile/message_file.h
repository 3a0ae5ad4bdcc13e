// Reading compiled message files (.MCV) message by message.
#pragma once

#include <cstdint>
#include <cstdio>

// The last 16 bytes of a message file.
struct McvVariables {
    std::int32_t language_list_position;
    std::int32_t length_table_position;
    std::int32_t pointer_array_position;
    std::int16_t language_count;
    std::int16_t message_count;
};

struct MessageFile {
    std::FILE* file;
    std::int32_t* positions; // message_count + 1 entries
    std::uint16_t* lengths;  // language_count * message_count entries, or null
    char* name;              // as passed to inimsg
    std::int16_t last_message;
    McvVariables variables;
};

// Makes the shared message buffer at least this size.
void reserve_message_buffer(std::uint16_t size);

// Opens the file, loads its tables and makes it the current message file.
MessageFile* inimsg(const char* name);

// Message n of the current file, bytes as stored, in the shared buffer.
char* read_message(std::int16_t n);

// Message n of the current file with line ends turned into CR LF.
char* read_message_text(std::int16_t n);

// Whether the stored bytes of message n of the current file all lie inside the
// file, so that reading it cannot end in the fatal report for a cut message.
bool message_in_file(std::int16_t n);

void close_message_file(MessageFile* file);
void pop_message_file();
// Forgets every file of the stack without closing it.
void clear_message_file_stack();

// "MSG:<name>/<last message>" of the current file.
const char* last_message_tag();
