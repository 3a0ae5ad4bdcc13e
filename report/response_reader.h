// The responses file "qorprsps.txt", read from its end towards its beginning and
// counted into the tally model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report/block_prefetch.h"
#include "report/line_buffer.h"

// A file read line by line from its end, in large blocks.
struct BackwardFile {
    std::FILE* stream; // read through its descriptor
    int descriptor;
    const char* name;
    std::int64_t unread; // bytes [0, unread) are still to be read
    // The block being read. It is plain when it holds no NUL or tab and a line
    // feed follows every CR.
    FileBlock block;
    std::int64_t line_feeds_below; // the block's line feeds before unread
    BlockPrefetch* prefetch;       // the blocks before this one, read ahead; or null
};

constexpr std::int64_t backward_block_size = 1 << 20;

// The block size in use: backward_block_size, unless a test set another. A file
// of more than one block is read ahead and counted on threads of their own, so a
// tiny block takes small files down the multi-block, threaded path; 0 puts back
// backward_block_size.
std::int64_t batch_block_size();
void set_batch_block_size_for_tests(std::int64_t size);

// Opens the file at its end; a file that cannot be opened or sought ends the
// program in the error window. A last byte that is not a line feed belongs to the
// last line.
BackwardFile open_backwards(const char* name);

// The line before the ones already read, CR bytes removed, NUL bytes as blanks,
// cut to its first size - 1 characters; false at the beginning of the file.
bool read_line_backwards(char* buffer, int size, BackwardFile& file);

void close_backwards(BackwardFile& file);

// The fields of a response line.
struct ResponseFields {
    char name[9];
    int number;
    char user_id[30];
    char sex[2];
    char payment[2];
};

// Scans the line as the C library's sscanf does with "%8c%d%29s%1s%1s": the count
// of fields converted, or -1 for an empty line.
int scan_response_line(const char* line, ResponseFields& fields);

struct QuestionnaireTally;

// While set, the answers that read_responses would count go to this function
// instead of the tally model, where their users are still marked as counted:
// the template editor's preview keeps them, to count them again with the
// template being typed.
using CountedAnswerHook = void (*)(const QuestionnaireTally* tally, int question,
                                   const char* answer, std::size_t length, bool male, bool paid);
extern CountedAnswerHook counted_answer_hook;

// Counts "qorprsps.txt" into the tally model, newest line first; only the latest
// response of each user to each questionnaire is counted.
void read_responses();
