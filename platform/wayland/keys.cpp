#include "platform/wayland/keys.h"

#include <array>

#include "platform/keys/key_table.h"

namespace {

// The kernel's codes follow the PC set-1 make codes for the keys of the original keyboard: the
// code of every key from Escape (1) to F12 (88) is its plain set-1 code. The usages below are
// those keys' by set-1 code. The E0-prefixed keys have codes of their own above them.
constexpr std::array<std::uint8_t, 89> usage_by_set1_code = {
    0,                                                   // 00
    41, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,          // 01 Escape, 02–0B 1–9 and 0
    45, 46, 42, 43,                                      // 0C - 0D = 0E Backspace 0F Tab
    20, 26, 8, 21, 23, 28, 24, 12, 18, 19,               // 10–19 Q W E R T Y U I O P
    47, 48, 40, 224,                                     // 1A [ 1B ] 1C Enter 1D left Ctrl
    4, 22, 7, 9, 10, 11, 13, 14, 15,                     // 1E–26 A S D F G H J K L
    51, 52, 53, 225, 49,                                 // 27 ; 28 ' 29 ` 2A left Shift 2B backslash
    29, 27, 6, 25, 5, 17, 16,                            // 2C–32 Z X C V B N M
    54, 55, 56, 229, 85, 226, 44, 57,                    // 33 , 34 . 35 / 36 right Shift 37 keypad * 38 left Alt 39 Space 3A Caps Lock
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67,              // 3B–44 F1–F10
    83, 71,                                              // 45 Num Lock 46 Scroll Lock
    95, 96, 97, 86, 92, 93, 94, 87, 89, 90, 91, 98, 99,  // 47–53 keypad 7 8 9 - 4 5 6 + 1 2 3 0 .
    0, 0,                                                // 54, 55: none on a PC keyboard
    100,                                                 // 56 the ISO key beside left Shift
    68, 69,                                              // 57 F11 58 F12
};

// The E0-prefixed keys: their kernel code and usage.
struct ExtendedKey {
    std::uint32_t evdev_code;
    int usage;
};
constexpr ExtendedKey extended_keys[] = {
    {96, 88},                                        // keypad Enter
    {97, 228},                                       // right Ctrl
    {98, 84},                                        // keypad /
    {99, 70},                                        // Print Screen (SysRq)
    {100, 230},                                      // right Alt
    {102, 74}, {103, 82}, {104, 75},                 // Home, Up, Page Up
    {105, 80}, {106, 79},                            // Left, Right
    {107, 77}, {108, 81}, {109, 78},                 // End, Down, Page Down
    {110, 73}, {111, 76},                            // Insert, Delete
    {125, 227}, {126, 231}, {127, 101},              // left and right Windows keys, Menu
};

}  // namespace

int key_usage_of_evdev(std::uint32_t evdev_code) {
    if (evdev_code < usage_by_set1_code.size()) return usage_by_set1_code[evdev_code];
    for (const ExtendedKey& key : extended_keys)
        if (key.evdev_code == evdev_code) return key.usage;
    return 0;
}

KeyInput wayland_key_input(bool down, std::uint32_t evdev_code, char32_t typed, TypingModifiers modifiers, bool repeat) {
    KeyInput input;
    input.kind = down ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = key_usage_of_evdev(evdev_code);
    input.pc_scancode = pc_scancode_of(input.key_id);
    input.repeat = down && repeat;
    if (!down) return input;
    // Alt and Windows-key chords are commands, not text, as on every side.
    if (modifiers.alt || modifiers.logo || typed == 0 || typed == 127) return input;
    const bool control_key = typed == '\r' || typed == '\b' || typed == '\t' || typed == 27;
    if (typed < 32) {
        // Ctrl with a letter types its control character; other control characters only come
        // from the keys that type them (Enter, Backspace, Tab, Escape).
        if (control_key || (modifiers.ctrl && typed >= 1 && typed <= 26)) input.character = static_cast<int>(typed);
        return input;
    }
    // Ctrl with any other key types nothing.
    if (modifiers.ctrl) return input;
    input.character = typed < 127 ? static_cast<int>(typed) : cp437_from_unicode(typed);
    return input;
}
