// Win32's key messages in the keyboard's terms: the scan codes of lParam through the key table.

#include "platform/win32/win32_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/keys/key_table.h"

namespace {

constexpr unsigned VK_OTHER = 0x41;  // any virtual key but Pause and Num Lock
constexpr unsigned VK_PAUSE_KEY = 0x13;
constexpr unsigned VK_NUM_LOCK_KEY = 0x90;

TEST(Win32KeyUsage, FollowsTheSetOneCodeAndItsPrefix) {
    const struct {
        int scancode;
        bool extended;
        unsigned virtual_key;
        int usage;
        int pc_scancode;
        const char* key;
    } cases[] = {
        {0x1E, false, VK_OTHER, 4, 30, "A"},
        {0x01, false, VK_OTHER, 41, 1, "Escape"},
        {0x1C, false, VK_OTHER, 40, 28, "Enter"},
        {0x1C, true, VK_OTHER, 88, 28, "keypad Enter"},
        {0x1D, true, VK_OTHER, 228, 29, "right Ctrl"},
        {0x38, true, VK_OTHER, 230, 56, "right Alt"},
        {0x35, true, VK_OTHER, 84, 53, "keypad /"},
        {0x37, false, VK_OTHER, 85, 55, "keypad *"},
        {0x37, true, VK_OTHER, 70, 55, "Print Screen"},
        {0x4D, true, VK_OTHER, 79, 77, "grey Right"},
        {0x4D, false, VK_OTHER, 94, 77, "keypad 6"},
        {0x49, true, VK_OTHER, 75, 73, "grey Page Up"},
        {0x49, false, VK_OTHER, 97, 73, "keypad 9"},
        {0x47, true, VK_OTHER, 74, 71, "grey Home"},
        {0x53, true, VK_OTHER, 76, 83, "grey Delete"},
        {0x5B, true, VK_OTHER, 227, 91, "left Windows key"},
        {0x5D, true, VK_OTHER, 101, 93, "Menu"},
        {0x2B, false, VK_OTHER, 49, 43, "backslash, also the ISO hash key"},
        {0x56, false, VK_OTHER, 100, 86, "the 102nd key"},
        {0x45, true, VK_NUM_LOCK_KEY, 83, 69, "Num Lock, which Win32 marks extended"},
        {0x45, false, VK_PAUSE_KEY, 0, 0, "Pause, which must not pass for Num Lock"},
        {0x2A, true, VK_OTHER, 0, 0, "the Shift that the keypad fakes, E0 2A"},
        {0x20, true, VK_OTHER, 0, 0, "Mute, E0 20, not D"},
        {0x5E, true, VK_OTHER, 0, 0, "Power, E0 5E"},
        {0x00, false, VK_OTHER, 0, 0, "no scan code"},
        {0x7F, true, VK_OTHER, 0, 0, "an unknown extended code"},
        {0x80, false, VK_OTHER, 0, 0, "a break code"},
        {-1, false, VK_OTHER, 0, 0, "a negative code"},
    };
    for (const auto& row : cases) {
        const int usage = key_usage_of_win32(row.scancode, row.extended, row.virtual_key);
        EXPECT_EQ(usage, row.usage) << row.key;
        EXPECT_EQ(pc_scancode_of(usage), row.pc_scancode) << row.key;
    }
}

// Whatever key a code names, it makes that code again, so no message holds down another key;
// and every key of the table is reached by one code, but the ISO hash key, which shares the US
// backslash's position and code.
TEST(Win32KeyUsage, EveryKeyIsReachedByTheCodeItMakes) {
    constexpr int ISO_HASH = 50;
    std::set<int> reached;
    for (int scancode = 0; scancode < 256; ++scancode) {
        for (const bool extended : {false, true}) {
            const int usage = key_usage_of_win32(scancode, extended, VK_OTHER);
            if (usage == 0) continue;
            EXPECT_TRUE(reached.insert(usage).second) << "usage " << usage << " reached twice";
            EXPECT_EQ(pc_scancode_of(usage), scancode) << scancode << (extended ? " extended" : "");
        }
    }
    for (int usage = 1; usage < KEY_USAGE_COUNT; ++usage) {
        if (pc_scancode_of(usage) == 0 || usage == ISO_HASH) continue;
        EXPECT_EQ(reached.count(usage), 1u) << "usage " << usage << " has no Win32 code";
    }
}

std::intptr_t key_lparam(int scancode, bool extended, bool was_down, bool going_up) {
    std::uint32_t bits = 1 | static_cast<std::uint32_t>(scancode) << 16;
    if (extended) bits |= 1u << 24;
    if (was_down) bits |= 1u << 30;
    if (going_up) bits |= 1u << 31;
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(bits));
}

TEST(Win32KeyInput, ReadsScanCodePrefixAndRepeatFromLparam) {
    const KeyInput first = win32_key_input(true, 0x27, key_lparam(0x4D, true, false, false));
    EXPECT_EQ(first.kind, KeyInput::Kind::press);
    EXPECT_EQ(first.key_id, 79);
    EXPECT_EQ(first.pc_scancode, 77);
    EXPECT_FALSE(first.repeat);
    EXPECT_EQ(first.character, -1) << "the character comes with WM_CHAR";

    const KeyInput again = win32_key_input(true, 0x27, key_lparam(0x4D, true, true, false));
    EXPECT_EQ(again.kind, KeyInput::Kind::press);
    EXPECT_TRUE(again.repeat);

    const KeyInput up = win32_key_input(false, 0x66, key_lparam(0x4D, false, true, true));
    EXPECT_EQ(up.kind, KeyInput::Kind::release);
    EXPECT_EQ(up.key_id, 94) << "keypad 6";
    EXPECT_EQ(up.pc_scancode, 77);
    EXPECT_FALSE(up.repeat);
}

TEST(Win32KeyInput, AnyLparamGivesAKeyInRange) {
    for (const std::intptr_t lparam : {std::intptr_t{0}, std::intptr_t{-1}, INTPTR_MAX, INTPTR_MIN, std::intptr_t{0x01FF0000}}) {
        for (const bool down : {false, true}) {
            const KeyInput input = win32_key_input(down, ~std::uintptr_t{0}, lparam);
            EXPECT_GE(input.key_id, 0);
            EXPECT_LT(input.key_id, KEY_USAGE_COUNT);
            EXPECT_EQ(input.pc_scancode, pc_scancode_of(input.key_id));
        }
    }
    EXPECT_EQ(win32_key_input(true, 0, -1).key_id, 0) << "scan code FF is no key";
}

TEST(Win32Characters, UnitsOfWmCharInCodePage437) {
    const struct {
        std::uintptr_t unit;
        int character;
    } cases[] = {
        {'a', 'a'}, {'Z', 'Z'}, {' ', ' '}, {'~', '~'}, {'\r', '\r'}, {'\b', '\b'}, {27, 27},
        {1, 1},            // Ctrl+A
        {0, -1},           // Ctrl+@
        {127, -1},         // Ctrl+Backspace
        {0x00E9, 130},     // é
        {0x00C7, 128},     // Ç
        {0x2591, 176},     // ░
        {0x25A0, 254},     // ■
        {0x00A0, -1},      // no-break space, left out of the table
        {0x20AC, -1},      // €, not in the code page
        {0xD83D, -1},      // half of a surrogate pair
        {0xDE00, -1},
        {0x10000, -1},     // no UTF-16 unit
        {~std::uintptr_t{0}, -1},
    };
    for (const auto& row : cases) EXPECT_EQ(cp437_char_of_win32(row.unit), row.character) << row.unit;
}

}  // namespace
