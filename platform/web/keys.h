#pragma once
// The page's key events in the keyboard's terms. Internal to the web platform.

#include "platform/keys/key_state.h"

inline constexpr int WEB_KEY_DOWN = 0;
inline constexpr int WEB_KEY_UP = 1;
inline constexpr int WEB_FOCUS_CHANGE = 2;

inline constexpr int WEB_SHIFT = 1;
inline constexpr int WEB_CTRL = 2;
inline constexpr int WEB_ALT = 4;
inline constexpr int WEB_META = 8;

// One key event: kind WEB_KEY_DOWN, WEB_KEY_UP or WEB_FOCUS_CHANGE; usage the key's USB usage id
// (0 for a key the page does not know); code_point the one character KeyboardEvent.key names,
// or for Enter, Tab, Backspace and Escape their control character, 0 for none; modifiers the
// WEB_ bits held. Anything out of range gives a key without a PC code or character.
KeyInput web_key_input(int kind, int usage, int code_point, int modifiers, bool repeat);

// The code page 437 character a key types, or −1, from the character the browser names.
// Alt and Meta chords type nothing; Ctrl with a letter types 1–26, Ctrl with anything but a
// control key nothing.
int cp437_char_of_web_key(int code_point, int modifiers);
