#pragma once
// Wayland's key events in the keyboard's terms. Internal to the Wayland platform; free of the
// Wayland and xkbcommon headers, so the translation is tested as a table.

#include <cstdint>

#include "platform/keys/key_state.h"

// The USB usage id of the key that wl_keyboard reports as `evdev_code` (the kernel's code,
// which is the keymap's keycode − 8), or 0 for a key that the key table has no key for.
int key_usage_of_evdev(std::uint32_t evdev_code);

// The modifiers held as a key types, as the keymap's state says.
struct TypingModifiers {
    bool ctrl = false;
    bool alt = false;
    bool logo = false;
};

// A wl_keyboard key event (or an auto-repeat of it, `repeat`) as a key input: `down` for a
// press, and `typed` the Unicode character that the keymap gives the key with the modifiers
// held (0 for none), which becomes its code page 437 character.
KeyInput wayland_key_input(bool down, std::uint32_t evdev_code, char32_t typed, TypingModifiers modifiers, bool repeat = false);
