#pragma once
// Win32's key messages in the keyboard's terms. Internal to the Win32 platform; free of
// <windows.h>, so the translation is tested on every system.

#include <cstdint>

#include "platform/keys/key_state.h"

// The USB usage id of the key with set-1 make code `scancode` (E0-prefixed when `extended`), as
// Win32 reports them in a key message's lParam; 0 for a code the key table has no key for.
// `virtual_key` settles the two codes Win32 gives against the set-1 rule: Num Lock arrives as
// 45 extended, and Pause as 45 plain, which must not pass for Num Lock.
int key_usage_of_win32(int scancode, bool extended, unsigned virtual_key);

// The keyboard layout's set-1 code for a virtual key, as MapVirtualKeyW(virtual_key,
// MAPVK_VK_TO_VSC_EX) answers: the code in the low byte, E0 or E1 in the next for a prefixed
// one, 0 when the layout has none.
using ScanCodeOfVirtualKey = unsigned (*)(unsigned virtual_key);

// A WM_KEYDOWN/WM_SYSKEYDOWN (`down`) or WM_KEYUP/WM_SYSKEYUP message as a key input, from its
// wParam and lParam. It types no character: the character comes with the WM_CHAR that
// follows the key-down, and is then set on the press (cp437_char_of_win32). A message with
// scan code 0 (on-screen keyboards, remote desktops and tools that send virtual keys only)
// takes its code from the virtual key: the keys that every layout has in one place from a table
// here, the others from `scan_code_of`, when given; VK_PACKET, a character sent as a key, is no
// key at all.
KeyInput win32_key_input(bool down, std::uintptr_t wparam, std::intptr_t lparam, ScanCodeOfVirtualKey scan_code_of = nullptr);

// The code page 437 character of a WM_CHAR's UTF-16 unit, or −1 when it has none (NUL,
// DEL, halves of a surrogate pair and characters outside the code page).
int cp437_char_of_win32(std::uintptr_t utf16_unit);
