#include "platform/win32/win32_keys.h"

#include <array>

#include "platform/keys/key_table.h"

namespace {

// Win32's virtual-key codes of the two keys whose scan codes mislead.
constexpr unsigned VK_PAUSE_KEY = 0x13;
constexpr unsigned VK_NUM_LOCK_KEY = 0x90;
constexpr int NUM_LOCK_USAGE = 83;

// The usages whose set-1 code has the E0 prefix: keypad Enter and /, right Ctrl and Alt, Print
// Screen, the grey cursor block and the Windows and Menu keys.
constexpr int extended_usages[] = {
    88, 84,                          // keypad Enter, keypad /
    228, 230,                        // right Ctrl, right Alt
    70,                              // Print Screen
    73, 74, 75, 76, 77, 78,          // Insert, Home, Page Up, Delete, End, Page Down
    79, 80, 81, 82,                  // Right, Left, Down, Up
    227, 231, 101,                   // left and right Windows keys, Menu
};

bool is_extended_usage(int usage) {
    for (const int extended : extended_usages)
        if (extended == usage) return true;
    return false;
}

// Usage by set-1 code: [0] plain, [1] E0-prefixed. Where two usages share a code and prefix
// (the US backslash and the ISO hash key, one position on the board), the lower usage stands.
struct UsageTable {
    std::array<std::array<int, 128>, 2> usage{};
    UsageTable() {
        for (int key = KEY_USAGE_COUNT - 1; key > 0; --key) {
            const int code = pc_scancode_of(key);
            if (code > 0) usage[is_extended_usage(key) ? 1 : 0][static_cast<std::size_t>(code)] = key;
        }
    }
};

const UsageTable& usage_table() {
    static const UsageTable table;
    return table;
}

}  // namespace

int key_usage_of_win32(int scancode, bool extended, unsigned virtual_key) {
    if (virtual_key == VK_PAUSE_KEY) return 0;
    if (virtual_key == VK_NUM_LOCK_KEY) return NUM_LOCK_USAGE;
    if (scancode <= 0 || scancode >= 128) return 0;
    return usage_table().usage[extended ? 1 : 0][static_cast<std::size_t>(scancode)];
}

KeyInput win32_key_input(bool down, std::uintptr_t wparam, std::intptr_t lparam) {
    const auto bits = static_cast<std::uint32_t>(lparam);
    const int scancode = static_cast<int>((bits >> 16) & 0xFF);
    const bool extended = (bits >> 24 & 1) != 0;
    const bool was_down = (bits >> 30 & 1) != 0;
    KeyInput input;
    input.kind = down ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = key_usage_of_win32(scancode, extended, static_cast<unsigned>(wparam));
    input.pc_scancode = pc_scancode_of(input.key_id);
    input.repeat = down && was_down;
    return input;
}

int cp437_char_of_win32(std::uintptr_t utf16_unit) {
    if (utf16_unit == 0 || utf16_unit == 127 || utf16_unit > 0xFFFF) return -1;
    if (utf16_unit >= 0xD800 && utf16_unit <= 0xDFFF) return -1;
    if (utf16_unit < 127) return static_cast<int>(utf16_unit);
    return cp437_from_unicode(static_cast<char32_t>(utf16_unit));
}
