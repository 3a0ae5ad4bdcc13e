// The window that F2 opens over the question frame of the template editor: the
// current question's tally under the template as it stands in the field.
#pragma once

// Shows the preview of the current question with the field's text as its
// template, waits for a key and puts the screen back as it was. The responses
// file is read on the first call of a run; an error shows its text in the window.
void show_tally_preview(const char* field_text);
