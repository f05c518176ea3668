#pragma once
// The page's key events in the keyboard's terms. Internal to the web platform.

#include <functional>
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

// Takes from `inputs`, oldest first, the key events that one window cycle applies, and leaves the
// rest in `inputs` for a later cycle. A key's release waits while the program has not looked at
// its press: when the press is among these same events, or `press_unseen` says so of the key's
// PC code (the press went to the keyboard in an earlier cycle, and since then the program has
// neither asked for the key nor finished two passes). Every later event of that key waits with
// it; other keys' events go on. So a key held for less than a cycle, or for less than the
// program's pass (a quick tap of an on-screen key, whose touch events may come one right after
// the other), is still held when the program looks, and each press of a row of quick taps is one
// press. A change of activation applies at once, with everything before it.
std::vector<KeyInput> take_inputs_for_one_cycle(std::vector<KeyInput>& inputs, const std::function<bool(int pc_code)>& press_unseen);
