// Windows copied from screen images, growing from their centre, with a shadow.
// Whether they grow and the origin the last copy set are part of the
// ConsoleState (console/video.h).
#pragma once

#include <cstdint>

// 80x25 cells, character byte then attribute byte, as the live screen.
struct ScreenImage {
    std::uint8_t cells[4000];
};

// A rectangle of cells, corners inclusive.
struct CellRectangle {
    int left, top, right, bottom;
};

// The attributes of a window by what they colour: its frame, its fixed texts,
// the field the program writes into (a message, the progress, menu items) and
// a menu's bar.
struct WindowAttributes {
    std::uint8_t frame, text, field, bar;
};

// A window as data: the image it is drawn in, its rectangle there, the screen
// cell its top-left corner is shown at, and its attributes. The image is built
// from the same record that shows it, so the two cannot disagree.
struct ImageWindow {
    ScreenImage* image;
    CellRectangle area;
    int column, row;
    WindowAttributes attributes;
};

// The window's rectangle of its image shown at its place, as show_window_at.
void show_image_window(const ImageWindow& window);

void show_window(ScreenImage* image, int left, int top, int right, int bottom);
void show_window_at(ScreenImage* image, int left, int top, int right, int bottom, int column,
                    int row);
void set_window_origin(int column, int row);
int window_origin_column();
int window_origin_row();
ScreenImage* convert_image_to_mono(ScreenImage* image);
void save_screen(ScreenImage* buffer);
void restore_screen(const ScreenImage* buffer);
