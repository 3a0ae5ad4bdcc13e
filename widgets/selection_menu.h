// Picking one text out of a list shown in a box.
#pragma once

#include <cstdint>

constexpr std::int16_t MENU_ESCAPED = -27;

extern std::uint8_t menu_highlight_attr;
extern std::uint8_t menu_normal_attr;

// The bar and item attributes as at start-up.
void reset_selection_menu();

// Index of the item chosen with Enter, or MENU_ESCAPED.
std::int16_t menu_select(std::int16_t count, const char* const* items, std::int16_t left,
                         std::int16_t top, std::int16_t right, std::int16_t bottom,
                         bool escape_allowed);
