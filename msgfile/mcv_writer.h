// Writing compiled message files (.MCV): the message file tool and the tests
// build their files with it.
#pragma once

#include <string>
#include <vector>

struct McvContents {
    int languages = 1; // stored as the language count; a length table only when above 1
    // messages[n][k]: the bytes of message n in language k, exactly as stored (a
    // terminating NUL is part of the text only when the caller puts it there).
    // Languages missing from a message are stored empty.
    std::vector<std::vector<std::string>> messages;
};

// The bytes of the file: the texts from position 0, the language-name list, the
// length table (more than one language), the pointer array and the 16-byte
// variables block at the end.
std::string mcv_file_bytes(const McvContents& contents);

// Writes the file through a temporary file renamed over the target; false when
// any step fails (the old file is then untouched).
bool write_mcv_file(const char* path, const McvContents& contents);
