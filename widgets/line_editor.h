// Editing one line of text in place in a field of fixed width.
#pragma once

#include <cstdint>

#include "widgets/keyboard.h"

// The key the editor is handling; a callback that sets it to 13 ends the field.
extern KeyCode pending_key;

// No key being handled, as at start-up.
void reset_line_editor();

// Nonzero when the key's character is to be typed into the text.
using KeyCallback = std::uint16_t (*)(KeyCode key, char* text);

// Length of the text without its trailing white space and Ctrl-Z characters.
int trimmed_length(const char* text);

// Ends the text at its trimmed length; returns how many characters were cut.
int trim_trailing(char* text);

// 1 when ended by Enter or the callback, 0 when Esc restored the text.
int line_edit(std::int16_t column, std::int16_t row, std::int16_t size, char* text,
              KeyCallback callback);
