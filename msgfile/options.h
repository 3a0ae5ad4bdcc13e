// Options kept in message files, and the colour or monochrome choice, whose
// result is color_display (console/video.h).
#pragma once

#include <cstdint>
#include <initializer_list>

// 1-based position of the first keyword equal to the last word of message n of
// the current message file; 0 when none is equal.
int option_index(std::int16_t n, std::initializer_list<const char*> keywords);

// Where the last word of the text begins (trailing whitespace stays part of it).
const char* last_word(const char* text);

void choose_display();
void display_from_video_mode();
