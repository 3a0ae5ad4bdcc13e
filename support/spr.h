// printf-style formatting into one of four rotating 120-byte buffers.
#pragma once

// The text, valid until four further calls. A text of 120 characters or more
// ends the program with "SPR OVERSIZE: \"%s\"".
const char* spr(const char* format, ...) __attribute__((format(printf, 1, 2)));
