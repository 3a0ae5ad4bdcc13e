// The blocking keyboard read.
#pragma once

#include <cstdint>

using KeyCode = std::uint16_t;

constexpr KeyCode key_backspace = 8;
constexpr KeyCode key_tab = 9;
constexpr KeyCode key_enter = 13;
constexpr KeyCode key_escape = 27;
constexpr KeyCode key_shift_tab = 0x0F00;
constexpr KeyCode key_f1 = 0x3B00;
constexpr KeyCode key_f2 = 0x3C00;
constexpr KeyCode key_home = 0x4700;
constexpr KeyCode key_up = 0x4800;
constexpr KeyCode key_page_up = 0x4900;
constexpr KeyCode key_left = 0x4B00;
constexpr KeyCode key_right = 0x4D00;
constexpr KeyCode key_end = 0x4F00;
constexpr KeyCode key_down = 0x5000;
constexpr KeyCode key_page_down = 0x5100;
constexpr KeyCode key_insert = 0x5200;
constexpr KeyCode key_delete = 0x5300;

// Waits for a key and returns its KeyCode.
KeyCode read_key();

// Tests: called before every key read, to look at the screen the user answers.
using KeyReadObserver = void (*)();
void observe_key_reads(KeyReadObserver observer);
