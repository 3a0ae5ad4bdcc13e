// The program's screen images and the catastrophe box, built at start-up from
// their descriptions, and the windows they hold: each window's rectangle,
// place on the screen and attributes are written once, here, for the image
// that draws it and the code that shows it.
#pragma once

#include "console/windows.h"

extern ScreenImage main_image;
extern ScreenImage question_image;
extern ScreenImage help_image;
extern ScreenImage pick_image;
extern ScreenImage catastrophe_box;

// Titles stand in black on white in the top border of every window.
constexpr std::uint8_t window_title_attribute = 0x70;

// The status windows: the error window (shown at row 8, or over "Template
// Created!" at row 5), "Generating Report" and "Reading Data" in its place.
inline constexpr ImageWindow error_window{&main_image, {0, 0, 30, 4}, 24, 8, {0x40, 0x40, 0x4E, 0}};
inline constexpr ImageWindow generating_window{
    &main_image, {31, 0, 53, 4}, 28, 8, {0x30, 0xBE, 0, 0}};
inline constexpr ImageWindow reading_window{
    &main_image, {54, 0, 76, 4}, 28, 8, {0x30, 0x30, 0x3F, 0}};
// The main window with the frame of its menu; the items are the field.
inline constexpr ImageWindow main_window{
    &main_image, {13, 6, 66, 24}, 13, 4, {0x1A, 0x1F, 0x1E, 0x7E}};

// The template editor: the question frame, whose title blanks take the
// questionnaire's name and the question's number, and the template entry frame
// with the field in its middle row.
inline constexpr ImageWindow question_window{
    &question_image, {0, 0, 79, 16}, 0, 0, {0x09, 0, 0, 0}};
inline constexpr ImageWindow entry_window{
    &question_image, {4, 19, 75, 23}, 4, 19, {0x21, 0x20, 0x2F, 0}};
inline constexpr ImageWindow template_created_window{
    &help_image, {13, 0, 65, 4}, 13, 5, {0x1A, 0x1E, 0, 0}};
inline constexpr ImageWindow help_window{&help_image, {13, 5, 66, 24}, 13, 2, {0x1A, 0x1F, 0, 0}};
// The list of questionnaires to pick from: the items are the field.
inline constexpr ImageWindow pick_window{
    &pick_image, {26, 6, 52, 18}, 26, 6, {0x3F, 0, 0x3F, 0x70}};

// The catastrophe box, 67x9, shown at columns 7 to 73, rows 8 to 16: a blinking
// outer frame of blocks, an inner frame (the field's attribute) and the
// interior, where the report's texts go.
inline constexpr ImageWindow catastrophe_window{
    &catastrophe_box, {0, 0, 66, 8}, 7, 8, {0xDE, 0x4F, 0x4E, 0}};

// The images as built from their descriptions, as before a monochrome display
// converted them in place.
void reset_screen_images();
