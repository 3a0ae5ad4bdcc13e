/*
 * Shows the main menu and the template help over the screen that the program found, with the
 * window origin set to the top left corner before keys are read.
 */
#include "screens/main_menu.h"

#include "console/screen_images.h"
#include "console/video.h"
#include "console/windows.h"
#include "widgets/keyboard.h"
#include "widgets/selection_menu.h"

namespace {

// The main window grows from its centre only the first time it is shown.
bool menu_first_time = true;

const char* const main_menu_items[] = {"Generate a report to disk", "Configure report template"};

ScreenImage saved_help_screen;

} // namespace

ScreenImage saved_dos_screen;

std::int16_t main_menu() {
    const std::int16_t animate = console.animate_windows;
    // The setting is turned off just for this window and put back afterwards, so other windows
    // still animate as configured.
    if (!menu_first_time) console.animate_windows = 0;
    menu_first_time = false;
    show_image_window(main_window);
    console.animate_windows = animate;
    set_window_origin(0, 0);
    menu_highlight_attr = main_window.attributes.bar;
    menu_normal_attr = main_window.attributes.field;
    return menu_select(2, main_menu_items, 28, 19, 52, 20, true);
}

bool show_template_help() {
    // There is one save slot, so each save needs its restore before the next help window.
    save_screen(&saved_help_screen);
    show_image_window(help_window);
    set_window_origin(0, 0);
    set_cursor_shape(CursorShape::hidden);
    const KeyCode key = read_key();
    restore_cursor_shape();
    restore_screen(&saved_help_screen);
    return key != key_escape;
}

void reset_main_menu() {
    menu_first_time = true;
}
