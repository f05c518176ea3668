#pragma once
// The key table's SDL half, for the SDL window side alone. Internal to the platform layer.

#include <cstdint>

// The code page 437 character (0–254) that pressing a key types, or −1 when it types none, from
// SDL's terms: sdl_keycode is the layout's SDL_Keycode for the key, modifiers the SDL_Keymod
// bits held.
int cp437_char_of(std::int32_t sdl_keycode, int sdl_scancode, unsigned modifiers);
