#include "platform/win32/keys.h"

#include <array>

#include "platform/keys/key_table.h"

namespace {

// Win32's virtual-key codes of the two keys whose scan codes mislead.
constexpr unsigned VK_PAUSE_KEY = 0x13;
constexpr unsigned VK_NUM_LOCK_KEY = 0x90;
// A character sent as a key (SendInput with KEYEVENTF_UNICODE); its scan-code bits hold part
// of the character, not a key.
constexpr unsigned VK_PACKET_KEY = 0xE7;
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

// The set-1 codes (E0 in the high byte for a prefixed one) of the virtual keys that sit in the
// same place on every layout, for key messages without a scan code. The layout is not asked
// for them: Wine's X11 driver answers 4B, the keypad's code, for VK_LEFT and nothing for
// VK_NUMPAD4, and drops the prefix of the Windows keys and keypad /.
struct FixedKey {
    unsigned virtual_key;
    unsigned code;
};
constexpr FixedKey fixed_keys[] = {
    {0x21, 0xE049}, {0x22, 0xE051}, {0x23, 0xE04F}, {0x24, 0xE047},  // Page Up, Page Down, End, Home
    {0x25, 0xE04B}, {0x26, 0xE048}, {0x27, 0xE04D}, {0x28, 0xE050},  // Left, Up, Right, Down
    {0x2D, 0xE052}, {0x2E, 0xE053},                                  // Insert, Delete
    {0x2C, 0xE037},                                                  // Print Screen
    {0x5B, 0xE05B}, {0x5C, 0xE05C}, {0x5D, 0xE05D},                  // left and right Windows keys, Menu
    {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B},  // keypad 0-4
    {0x65, 0x4C}, {0x66, 0x4D}, {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49},  // keypad 5-9
    {0x0C, 0x4C},                                                    // keypad 5 with Num Lock off
    {0x6A, 0x37}, {0x6B, 0x4E}, {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0xE035},  // keypad * + - . /
    {0xA2, 0x1D}, {0xA3, 0xE01D}, {0xA4, 0x38}, {0xA5, 0xE038},      // left and right Ctrl and Alt
};

// The set-1 code of a key message without one: fixed, or the layout's.
unsigned code_of_virtual_key(unsigned virtual_key, ScanCodeOfVirtualKey scan_code_of) {
    for (const FixedKey& key : fixed_keys)
        if (key.virtual_key == virtual_key) return key.code;
    return scan_code_of != nullptr ? scan_code_of(virtual_key) : 0;
}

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

KeyInput win32_key_input(bool down, std::uintptr_t wparam, std::intptr_t lparam, ScanCodeOfVirtualKey scan_code_of) {
    const auto bits = static_cast<std::uint32_t>(lparam);
    int scancode = static_cast<int>((bits >> 16) & 0xFF);
    bool extended = (bits >> 24 & 1) != 0;
    const bool was_down = (bits >> 30 & 1) != 0;
    // Virtual keys are one byte; anything wider is no key message of Windows.
    const unsigned virtual_key = wparam <= 0xFF ? static_cast<unsigned>(wparam) : 0;
    const bool no_key = virtual_key == 0 || virtual_key == VK_PACKET_KEY;
    if (scancode == 0 && !no_key) {
        const unsigned code = code_of_virtual_key(virtual_key, scan_code_of);
        const unsigned prefix = code >> 8;
        // E1 is Pause's prefix, which names no key of its own; any other is no set-1 code.
        scancode = prefix == 0 || prefix == 0xE0 ? static_cast<int>(code & 0xFF) : 0;
        extended = prefix == 0xE0;
    }
    KeyInput input;
    input.kind = down ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = no_key ? 0 : key_usage_of_win32(scancode, extended, virtual_key);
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
