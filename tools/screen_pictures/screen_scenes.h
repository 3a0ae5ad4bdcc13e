// The screens of the program as they look on a board: for each, the command
// line and the keys that lead to it and the moment it is taken. Each scene runs
// the real program on the in-memory screen, in a child process of its own on a
// scratch copy of the board, with the clock fixed, so that a picture changes
// only when what the program draws changes.
#pragma once

#include "tools/screen_pictures/svg_screen.h"
#include "widgets/keyboard.h"

#include <string>
#include <vector>

enum class Moment {
    key_read,    // when the program waits for the key after the scripted ones
    last_pause,  // at the last step of the last growing window
    program_exit // when the program ends (the fatal box)
};

struct Scene {
    const char* name;  // file stem of the picture
    const char* title; // what the screen shows
    std::vector<const char*> arguments;
    std::vector<KeyCode> keys; // pressed in order before the moment
    Moment moment;
    const char* missing_file; // a file of the board left out, or nullptr
    void (*before_picture)(); // run at the moment, before the picture is taken
};

// Every screen of the program, in a fixed order.
const std::vector<Scene>& program_scenes();

// Runs the scene on a copy of the board directory; false with the reason when the
// program ended before the scene's moment.
bool take_picture(const Scene& scene, const std::string& board, ScreenPicture& picture,
                  std::string& error);
