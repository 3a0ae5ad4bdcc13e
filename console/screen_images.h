// The program's screen images and the catastrophe box, built at start-up from
// their descriptions.
#pragma once

#include "console/windows.h"

extern ScreenImage main_image;
extern ScreenImage question_image;
extern ScreenImage help_image;
extern ScreenImage pick_image;
extern ScreenImage catastrophe_box;

// The images as built from their descriptions, as before a monochrome display
// converted them in place.
void reset_screen_images();
