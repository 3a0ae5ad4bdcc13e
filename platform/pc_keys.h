// The PC keyboard's key codes, as every part of the program sees keys: the
// character for keys that have one (code page 437), the scan code times 256 for
// the others. The terminal's key decoder makes them and the widgets act on
// them; both take them from here. The codes that a modifier gives a key are the
// decoder's own table (platform/key_decoder.cpp).
#pragma once

#include <cstdint>

constexpr std::uint16_t key_backspace = 8;
constexpr std::uint16_t key_tab = 9;
constexpr std::uint16_t key_enter = 13;
constexpr std::uint16_t key_escape = 27;

constexpr std::uint16_t key_shift_tab = 0x0F00;
constexpr std::uint16_t key_home = 0x4700;
constexpr std::uint16_t key_up = 0x4800;
constexpr std::uint16_t key_page_up = 0x4900;
constexpr std::uint16_t key_left = 0x4B00;
constexpr std::uint16_t key_right = 0x4D00;
constexpr std::uint16_t key_end = 0x4F00;
constexpr std::uint16_t key_down = 0x5000;
constexpr std::uint16_t key_page_down = 0x5100;
constexpr std::uint16_t key_insert = 0x5200;
constexpr std::uint16_t key_delete = 0x5300;

// F1 to F10 have consecutive scan codes; F11 and F12 came later.
constexpr std::uint16_t key_f1 = 0x3B00;
constexpr std::uint16_t key_f2 = 0x3C00;
constexpr std::uint16_t key_f10 = 0x4400;
constexpr std::uint16_t key_f11 = 0x8500;
constexpr std::uint16_t key_f12 = 0x8600;
