#pragma once
// Translation of the window system's keys into PC keyboard terms. Internal to the platform layer.

#include <cstdint>

// The physical keys are named by their USB HID keyboard usage ids (0–511), which SDL's scancodes
// and the browser's KeyboardEvent.code both stand for.
inline constexpr int KEY_USAGE_COUNT = 512;

// PC set-1 scancode (1–127) of a key's usage id, or 0 for a key that has none. Extended keys
// (E0-prefixed in set 1, such as the grey cursor block) give the code of their keypad twin, so
// grey Up and keypad 8 both give 72.
int pc_scancode_of(int key_usage);

// The code page 437 byte (128–254) for a Unicode code point above 127, or −1 when it has none.
int cp437_from_unicode(char32_t code_point);
