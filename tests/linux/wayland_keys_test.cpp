// Wayland's key events in the keyboard's terms. The kernel's key codes are those of
// <linux/input-event-codes.h>, spelled out here; the expected values are the PC set-1 make codes
// of a US keyboard and the USB HID usage ids of the keys.

#include "platform/wayland/keys.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/keys/key_table.h"

namespace {

// The kernel's codes of the keys of the original PC keyboard are their set-1 make codes, so
// every one of them gives its own code back, through its usage and the shared key table.
TEST(WaylandKeys, EveryKeyOfThePcKeyboardGivesItsSetOneCode) {
    for (std::uint32_t code = 1; code <= 88; ++code) {
        if (code == 84 || code == 85) continue;  // no key of a PC keyboard has these
        const int usage = key_usage_of_evdev(code);
        EXPECT_NE(usage, 0) << "kernel code " << code;
        EXPECT_EQ(pc_scancode_of(usage), static_cast<int>(code)) << "kernel code " << code << ", usage " << usage;
    }
}

struct KeyCase {
    std::uint32_t evdev_code;
    int usage;
    int pc_scancode;
    const char* key;
};

// The usages, for a few keys of each block, and the E0 keys, each with its keypad or left twin's
// set-1 code.
TEST(WaylandKeys, KeysHaveTheirUsagesAndTheExtendedOnesTheirTwinsCode) {
    const KeyCase cases[] = {
        {1, 41, 1, "Escape"},          {30, 4, 30, "A"},             {44, 29, 44, "Z"},
        {28, 40, 28, "Enter"},         {57, 44, 57, "Space"},        {86, 100, 86, "the ISO key"},
        {71, 95, 71, "keypad 7"},      {72, 96, 72, "keypad 8"},     {75, 92, 75, "keypad 4"},
        {77, 94, 77, "keypad 6"},      {80, 90, 80, "keypad 2"},     {73, 97, 73, "keypad 9"},
        {81, 91, 81, "keypad 3"},      {96, 88, 28, "keypad Enter"}, {97, 228, 29, "right Ctrl"},
        {98, 84, 53, "keypad /"},      {100, 230, 56, "right Alt"},  {102, 74, 71, "Home"},
        {103, 82, 72, "Up"},           {104, 75, 73, "Page Up"},     {105, 80, 75, "Left"},
        {106, 79, 77, "Right"},        {107, 77, 79, "End"},         {108, 81, 80, "Down"},
        {109, 78, 81, "Page Down"},    {110, 73, 82, "Insert"},      {111, 76, 83, "Delete"},
    };
    for (const KeyCase& key : cases) {
        EXPECT_EQ(key_usage_of_evdev(key.evdev_code), key.usage) << key.key;
        const KeyInput input = wayland_key_input(true, key.evdev_code, 0, {});
        EXPECT_EQ(input.key_id, key.usage) << key.key;
        EXPECT_EQ(input.pc_scancode, key.pc_scancode) << key.key;
    }
}

TEST(WaylandKeys, CodesOfNoKnownKeyAreNoKey) {
    // 0 is no key, 84 and 85 none of a PC keyboard, 119 Pause (no set-1 code of its own), 240
    // KEY_UNKNOWN, and the rest beyond any keyboard's.
    for (const std::uint32_t code : {0u, 84u, 85u, 119u, 240u, 767u, 0xFFFFFFFFu}) {
        const KeyInput input = wayland_key_input(true, code, 0, {});
        EXPECT_EQ(input.key_id, 0) << code;
        EXPECT_EQ(input.pc_scancode, 0) << code;
    }
}

struct TypedCase {
    char32_t typed;
    TypingModifiers modifiers;
    int character;
    const char* what;
};

TEST(WaylandKeys, TypedCharactersAreCodePage437AsOnEverySide) {
    constexpr TypingModifiers none{};
    constexpr TypingModifiers ctrl{true, false, false};
    constexpr TypingModifiers alt{false, true, false};
    constexpr TypingModifiers logo{false, false, true};
    const TypedCase cases[] = {
        {U'a', none, 'a', "a"},
        {U'A', none, 'A', "Shift+A, as the keymap gives it"},
        {U'\r', none, 13, "Enter"},
        {U'\b', none, 8, "Backspace"},
        {U'\t', none, 9, "Tab"},
        {27, none, 27, "Escape"},
        {1, ctrl, 1, "Ctrl+A"},
        {26, ctrl, 26, "Ctrl+Z"},
        {U'1', ctrl, -1, "Ctrl+1"},
        {28, none, -1, "a control character no key of its own types"},
        {U'a', alt, -1, "Alt+A"},
        {U'a', logo, -1, "Windows+A"},
        {U'\u00E9', none, 130, "e acute"},
        {U'\u00A3', none, 156, "the pound sign"},
        {U'\u20AC', none, -1, "the euro sign, which the code page lacks"},
        {0, none, -1, "a key that types nothing (Shift, a cursor key)"},
        {127, none, -1, "Delete"},
    };
    for (const TypedCase& typed : cases) {
        const KeyInput input = wayland_key_input(true, 30, typed.typed, typed.modifiers);
        EXPECT_EQ(input.character, typed.character) << typed.what;
    }
}

TEST(WaylandKeys, AReleaseTypesNothingAndOnlyAPressRepeats) {
    const KeyInput release = wayland_key_input(false, 30, U'a', {}, true);
    EXPECT_EQ(release.kind, KeyInput::Kind::release);
    EXPECT_EQ(release.character, -1);
    EXPECT_FALSE(release.repeat);
    const KeyInput repeat = wayland_key_input(true, 30, U'a', {}, true);
    EXPECT_EQ(repeat.kind, KeyInput::Kind::press);
    EXPECT_TRUE(repeat.repeat);
    EXPECT_EQ(repeat.character, 'a');
}

}  // namespace
