#pragma once
// The page's key events in the keyboard's terms. Internal to the web platform.

#include <cstddef>
#include <vector>

#include "platform/keys/key_feed.h"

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

// How many of `inputs`, oldest first, one window cycle applies: all of them, but for the release
// of a key that one of them pressed. That release and every event after it wait for the next
// cycle, so that a key held for less than a cycle (a quick tap of an on-screen key, whose touch
// events may come one right after the other) is still held from one cycle to the next, where the
// program can see it, and so that each press of a row of quick taps is one press.
std::size_t key_inputs_for_one_cycle(const std::vector<KeyInput>& inputs);
