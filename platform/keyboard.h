#pragma once
// Held and typed keys of the screen's window, kept current by the window thread.

#include "platform/text.h"

// −1 while the key with PC set-1 scancode `scancode` is held in the active window, else 0;
// 0 for codes outside 0–127. A grey cursor-block key and its keypad twin count as one key.
// Every change of window activation releases all keys.
int key_down(int scancode);

// The oldest typed key, or the empty text. A character key gives its code page 437 character
// (Enter 13, Space 32); a key without one gives 255 and then its scancode. Auto-repeat types a
// held key again; the window's close button types 255 and 'k'. The 15 newest keys are kept.
Text read_key();
