// The fields of a response line, found as the C library's sscanf finds them with
// "%8c%d%29s%1s%1s", without a copy of the line.
#pragma once

#include <cstddef>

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

// The fields of a response line where they stand in it.
struct FieldsInLine {
    int number;
    const char* user_id;
    std::size_t user_id_length;
    char fourth; // first character of the fourth field
    char fifth;
    bool common_layout; // found by scan_common_layout
};

// Two digits in columns 8 and 9 and a blank in column 10.
bool common_number(const char* line);

// Scans [line, end), which holds no NUL, as "%8c%d%29s%1s" (the fifth field is
// left to scan_fifth, from rest on): the count of fields converted, or -1 for an
// empty line.
int scan_four_fields(const char* line, const char* end, FieldsInLine& fields, const char*& rest);

// 5 when a fifth field follows the fourth, else 4.
int scan_fifth(const char* rest, const char* end, FieldsInLine& fields);
