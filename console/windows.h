// Windows copied from screen images, growing from their centre, with a shadow.
// Whether they grow and the origin the last copy set are part of the
// ConsoleState (console/video.h).
#pragma once

#include <cstdint>

// 80x25 cells, character byte then attribute byte, as the live screen.
struct ScreenImage {
    std::uint8_t cells[4000];
};

void show_window(ScreenImage* image, int left, int top, int right, int bottom);
void show_window_at(ScreenImage* image, int left, int top, int right, int bottom, int column,
                    int row);
void set_window_origin(int column, int row);
int window_origin_column();
int window_origin_row();
ScreenImage* convert_image_to_mono(ScreenImage* image);
void save_screen(ScreenImage* buffer);
void restore_screen(const ScreenImage* buffer);
