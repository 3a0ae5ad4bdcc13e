// Configuring the report template question by question.
#pragma once

#include <cstdint>

#include "widgets/keyboard.h"

extern std::int16_t current_index;
extern std::int16_t current_question;

void configure_templates();
// No questionnaire and no question chosen, no walk ending or going back.
void reset_template_editor();
void edit_templates();
// The frame of the question being edited: its questionnaire, number and text.
void show_question();
bool next_question();
bool previous_question();
std::uint16_t template_key_filter(KeyCode key, char* text);
