/*
 * Walks the operator through the questions of one questionnaire, edits each question's template
 * field and saves the file once the walk runs past the last question. configure_templates picks
 * the questionnaire and edit_templates runs the walk, which alternates between moving to a
 * question, drawing it and editing its line. The key filter runs inside the line editor and steers
 * the walk from there, through pending_key and the two flags that the loop reads afterwards.
 */
#include "screens/template_editor.h"

#include "console/screen_images.h"
#include "console/screen_output.h"
#include "console/video.h"
#include "console/windows.h"
#include "engine/catalogue.h"
#include "msgfile/message_file.h"
#include "screens/main_menu.h"
#include "screens/preview_window.h"
#include "screens/status_windows.h"
#include "widgets/line_editor.h"
#include "widgets/selection_menu.h"

std::int16_t current_index = 0;
// Counts from 1 during a walk; 0 stands before the first question, so the first move lands on
// question 1.
std::int16_t current_question = 0;

void show_question() {
    set_cursor_shape(CursorShape::hidden);
    set_attribute(window_title_attribute);
    move_cursor(26, 0);
    screen_printf("%8s", catalogue.names[current_index]);
    move_cursor(75, 0);
    screen_printf("%2.2d", static_cast<int>(current_question));
    set_window(2, 2, 78, 15, 1);
    set_attribute(0x07);
    move_cursor(2, 2);
    // The question text may colour itself with escape sequences.
    set_ansi_mode(1);
    screen_printf("%c", 12);
    screen_printf("%s", current_message);
    set_ansi_mode(0);
    restore_window();
}

namespace {

// Set when the operator leaves the help window with ESC.
bool quit_editing = false;
// Set by PgUp: the next move goes back one question.
bool page_up_requested = false;

char* question_text(int question) {
    // The menu's index is not the number that messages go by, so it is mapped to the
    // questionnaire's slot first.
    const int slot = catalogue.slots[current_index];
    return read_message_text(static_cast<std::int16_t>(question_message(slot, question)));
}

void show_question_frames() {
    show_image_window(question_window);
    show_image_window(entry_window);
    set_window_origin(0, 0);
}

bool move_to_question() {
    if (page_up_requested) return previous_question();
    return next_question();
}

// Walks the questions; false when the walk was left with ESC.
bool walk_questions() {
    while (move_to_question()) {
        show_question();
        set_cursor_shape(CursorShape::underline);
        // Cleared before the field is edited, so that one PgUp goes back one question only.
        page_up_requested = false;
        const int result =
            line_edit(entry_window.column + 2, entry_window.row + 2, template_field_size,
                      template_field(current_index, current_question), template_key_filter);
        // Leaving the help with ESC ends the field through a pending Enter, so the result alone
        // would not show it; the flag does.
        if (result == 0 || quit_editing) return false;
    }
    return true;
}

void show_template_created() {
    show_image_window(template_created_window);
    set_window_origin(0, 0);
}

} // namespace

void configure_templates() {
    set_cursor_shape(CursorShape::hidden);
    show_image_window(pick_window);
    set_window_origin(0, 0);
    menu_highlight_attr = pick_window.attributes.bar;
    menu_normal_attr = pick_window.attributes.field;
    current_index = menu_select(catalogue.count, catalogue.names, 28, 8, 50, 17, true);
    if (current_index == MENU_ESCAPED) return;
    edit_templates();
    // The next walk must start from 0 again, since edit_templates goes on from wherever this
    // stands.
    current_question = 0;
}

void edit_templates() {
    set_cursor_shape(CursorShape::hidden);
    show_question_frames();
    quit_editing = false;
    const bool save = walk_questions();
    set_cursor_shape(CursorShape::hidden);
    if (save) {
        // The file is written first, so that success is only claimed once it is on disk.
        if (save_template_file())
            show_template_created();
        else
            show_error_window("  Can't save QORPLRPT.SPC!", template_created_window.row);
        read_key();
    }
    restore_screen(&saved_dos_screen);
}

bool next_question() {
    if (current_question == questions_per_questionnaire) return false;
    current_message = question_text(current_question + 1);
    // An empty text marks the end: with five questions, the sixth reads empty, current_question
    // stays 5 and the walk ends as complete.
    if (current_message[0] == '\0') return false;
    ++current_question;
    return true;
}

bool previous_question() {
    // On question 1 there is nothing before it, so PgUp shows the same question again; true keeps
    // the walk going.
    if (current_question != 1) {
        --current_question;
        current_message = question_text(current_question);
    }
    return true;
}

std::uint16_t template_key_filter(KeyCode key, char* text) {
    if (key == key_f2) {
        show_tally_preview(text);
    } else if (key == key_f1) {
        if (!show_template_help()) {
            // The pending Enter makes the line editor finish, which hands control back to the
            // walk.
            pending_key = key_enter;
            quit_editing = true;
        }
    } else if (key == key_page_up) {
        page_up_requested = true;
        pending_key = key_enter;
    } else if (key == key_page_down) {
        pending_key = key_enter;
    }
    // Only printable ASCII counts as text for the field; the keys handled above yield 0 here.
    return key >= 32 && key <= 126;
}

void reset_template_editor() {
    current_index = 0;
    current_question = 0;
    quit_editing = false;
    page_up_requested = false;
}
