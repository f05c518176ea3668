#pragma once
// Keys as the test side's window system gives them (test_side.h): a press or release pushed to
// the side, which its next cycle takes in, types and holds by the one key rule of every side.

#include "platform/keys/key_state.h"
#include "platform/test_side/test_side.h"

// A physical key: the window system's number for it (its USB HID usage), the PC set-1 code it
// gives and the character it types, −1 for none.
struct SideKey {
    int key_id;
    int pc_code;
    int character = -1;
};

namespace side_keys {
inline constexpr SideKey ESCAPE{41, 1, 27};
inline constexpr SideKey ENTER{40, 28, 13};
inline constexpr SideKey SPACE{44, 57, ' '};
inline constexpr SideKey A{4, 30, 'a'};
inline constexpr SideKey Z{29, 44, 'z'};
inline constexpr SideKey HOME{74, 71};
inline constexpr SideKey PAGE_UP{75, 73};
inline constexpr SideKey PAGE_DOWN{78, 81};
inline constexpr SideKey RIGHT{79, 77};
inline constexpr SideKey LEFT{80, 75};
inline constexpr SideKey DOWN{81, 80};
// The twin of the grey Down key, with Num Lock off.
inline constexpr SideKey KEYPAD_2{90, 80};
}  // namespace side_keys

// The event of a press (down) or a release of `key`.
inline KeyInput side_key_event(SideKey key, bool down) {
    KeyInput input;
    input.kind = down ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = key.key_id;
    input.pc_scancode = key.pc_code;
    input.character = down ? key.character : -1;
    return input;
}

// Pushes a press (down) or a release of `key` to the side.
inline void push_side_key(SideKey key, bool down) { test_side::push_key(side_key_event(key, down)); }
