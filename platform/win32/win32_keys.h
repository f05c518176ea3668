#pragma once
// Win32's key messages in the keyboard's terms. Internal to the Win32 platform; free of
// <windows.h>, so the translation is tested on every system.

#include <cstdint>

#include "platform/keys/key_feed.h"

// The USB usage id of the key with set-1 make code `scancode` (E0-prefixed when `extended`), as
// Win32 reports them in a key message's lParam; 0 for a code the key table has no key for.
// `virtual_key` settles the two codes Win32 gives against the set-1 rule: Num Lock arrives as
// 45 extended, and Pause as 45 plain, which must not pass for Num Lock.
int key_usage_of_win32(int scancode, bool extended, unsigned virtual_key);

// A WM_KEYDOWN/WM_SYSKEYDOWN (`down`) or WM_KEYUP/WM_SYSKEYUP message as a key input, from its
// wParam and lParam. It types no character: the character comes with the WM_CHAR that
// follows the key-down, and is then set on the press (cp437_char_of_win32).
KeyInput win32_key_input(bool down, std::uintptr_t wparam, std::intptr_t lparam);

// The code page 437 character of a WM_CHAR's UTF-16 unit, or −1 when it has none (NUL,
// DEL, halves of a surrogate pair and characters outside the code page).
int cp437_char_of_win32(std::uintptr_t utf16_unit);
