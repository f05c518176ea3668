// Win32's key messages in the keyboard's terms. The expected values are the PC set-1 make codes
// of a US keyboard (E0 marks the extended keys, as lParam bit 24 does) and the USB HID usage
// ids of the keys; the virtual keys are Windows' VK_ codes.

#include "platform/win32/keys.h"

#include <gtest/gtest.h>

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "platform/keys/key_table.h"

namespace {

// Windows' virtual-key codes (WinUser.h), spelled out so that the table reads on every system.
namespace vk {
enum : unsigned {
    BACK = 0x08, TAB = 0x09, CLEAR = 0x0C, RETURN = 0x0D, SHIFT = 0x10, CONTROL = 0x11, MENU = 0x12,
    PAUSE = 0x13, CAPITAL = 0x14, KANA = 0x15, CONVERT = 0x1C, NONCONVERT = 0x1D, ESCAPE = 0x1B,
    SPACE = 0x20, PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24, LEFT = 0x25, UP = 0x26,
    RIGHT = 0x27, DOWN = 0x28, SNAPSHOT = 0x2C, INSERT = 0x2D, DELETE_ = 0x2E,
    LWIN = 0x5B, RWIN = 0x5C, APPS = 0x5D, SLEEP = 0x5F,
    NUMPAD0 = 0x60, NUMPAD1, NUMPAD2, NUMPAD3, NUMPAD4, NUMPAD5, NUMPAD6, NUMPAD7, NUMPAD8, NUMPAD9,
    MULTIPLY = 0x6A, ADD = 0x6B, SUBTRACT = 0x6D, DECIMAL = 0x6E, DIVIDE = 0x6F,
    F1 = 0x70, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    NUMLOCK = 0x90, SCROLL = 0x91,
    LSHIFT = 0xA0, RSHIFT = 0xA1, LCONTROL = 0xA2, RCONTROL = 0xA3, LMENU = 0xA4, RMENU = 0xA5,
    VOLUME_MUTE = 0xAD, MEDIA_NEXT_TRACK = 0xB0,
    OEM_1 = 0xBA, OEM_PLUS = 0xBB, OEM_COMMA = 0xBC, OEM_MINUS = 0xBD, OEM_PERIOD = 0xBE, OEM_2 = 0xBF,
    OEM_3 = 0xC0, OEM_4 = 0xDB, OEM_5 = 0xDC, OEM_6 = 0xDD, OEM_7 = 0xDE, OEM_102 = 0xE2, PACKET = 0xE7,
};
}  // namespace vk

constexpr bool E0 = true;
constexpr bool PLAIN = false;

std::intptr_t key_lparam(int scancode, bool extended, bool was_down, bool going_up) {
    std::uint32_t bits = 1 | static_cast<std::uint32_t>(scancode & 0xFF) << 16;
    if (extended) bits |= 1u << 24;
    if (was_down) bits |= 1u << 30;
    if (going_up) bits |= 1u << 31;
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(bits));
}

// What the layout gives a virtual key without a scan code: Windows' own answer where there is
// one, and elsewhere a US layout's answers to MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX) for the
// keys the table below sends so.
unsigned us_layout(unsigned virtual_key) {
#ifdef _WIN32
    return MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC_EX);
#else
    switch (virtual_key) {
    case 'A': return 0x1E;
    case '1': return 0x02;
    case vk::ESCAPE: return 0x01;
    case vk::RETURN: return 0x1C;
    case vk::SPACE: return 0x39;
    case vk::SHIFT:
    case vk::LSHIFT: return 0x2A;
    case vk::OEM_102: return 0x56;
    case vk::F12: return 0x58;
    case vk::PAUSE: return 0xE11D;
    default: return 0;
    }
#endif
}

struct KeyMessage {
    unsigned virtual_key;
    int scancode;  // lParam bits 16-23
    bool extended;  // lParam bit 24
    int set1;       // the make code key_down knows the key by, 0 for none
    int usage;      // which physical key it is, so that twins stay two keys
    const char* key;
};

// Every key of a 105-key board as Windows reports it, with Num Lock on and off, then messages
// without a scan code, then the messages that name no key.
constexpr KeyMessage key_messages[] = {
    {vk::ESCAPE, 0x01, PLAIN, 0x01, 41, "Esc"},
    {'1', 0x02, PLAIN, 0x02, 30, "1"},
    {'2', 0x03, PLAIN, 0x03, 31, "2"},
    {'3', 0x04, PLAIN, 0x04, 32, "3"},
    {'4', 0x05, PLAIN, 0x05, 33, "4"},
    {'5', 0x06, PLAIN, 0x06, 34, "5"},
    {'6', 0x07, PLAIN, 0x07, 35, "6"},
    {'7', 0x08, PLAIN, 0x08, 36, "7"},
    {'8', 0x09, PLAIN, 0x09, 37, "8"},
    {'9', 0x0A, PLAIN, 0x0A, 38, "9"},
    {'0', 0x0B, PLAIN, 0x0B, 39, "0"},
    {vk::OEM_MINUS, 0x0C, PLAIN, 0x0C, 45, "-"},
    {vk::OEM_PLUS, 0x0D, PLAIN, 0x0D, 46, "="},
    {vk::BACK, 0x0E, PLAIN, 0x0E, 42, "Backspace"},
    {vk::TAB, 0x0F, PLAIN, 0x0F, 43, "Tab"},
    {'Q', 0x10, PLAIN, 0x10, 20, "Q"},
    {'W', 0x11, PLAIN, 0x11, 26, "W"},
    {'E', 0x12, PLAIN, 0x12, 8, "E"},
    {'R', 0x13, PLAIN, 0x13, 21, "R"},
    {'T', 0x14, PLAIN, 0x14, 23, "T"},
    {'Y', 0x15, PLAIN, 0x15, 28, "Y"},
    {'U', 0x16, PLAIN, 0x16, 24, "U"},
    {'I', 0x17, PLAIN, 0x17, 12, "I"},
    {'O', 0x18, PLAIN, 0x18, 18, "O"},
    {'P', 0x19, PLAIN, 0x19, 19, "P"},
    {vk::OEM_4, 0x1A, PLAIN, 0x1A, 47, "["},
    {vk::OEM_6, 0x1B, PLAIN, 0x1B, 48, "]"},
    {vk::RETURN, 0x1C, PLAIN, 0x1C, 40, "Enter"},
    {vk::CONTROL, 0x1D, PLAIN, 0x1D, 224, "left Ctrl"},
    {'A', 0x1E, PLAIN, 0x1E, 4, "A"},
    {'S', 0x1F, PLAIN, 0x1F, 22, "S"},
    {'D', 0x20, PLAIN, 0x20, 7, "D"},
    {'F', 0x21, PLAIN, 0x21, 9, "F"},
    {'G', 0x22, PLAIN, 0x22, 10, "G"},
    {'H', 0x23, PLAIN, 0x23, 11, "H"},
    {'J', 0x24, PLAIN, 0x24, 13, "J"},
    {'K', 0x25, PLAIN, 0x25, 14, "K"},
    {'L', 0x26, PLAIN, 0x26, 15, "L"},
    {vk::OEM_1, 0x27, PLAIN, 0x27, 51, ";"},
    {vk::OEM_7, 0x28, PLAIN, 0x28, 52, "'"},
    {vk::OEM_3, 0x29, PLAIN, 0x29, 53, "`"},
    {vk::SHIFT, 0x2A, PLAIN, 0x2A, 225, "left Shift"},
    {vk::OEM_5, 0x2B, PLAIN, 0x2B, 49, "\\, also the ISO # key"},
    {'Z', 0x2C, PLAIN, 0x2C, 29, "Z"},
    {'X', 0x2D, PLAIN, 0x2D, 27, "X"},
    {'C', 0x2E, PLAIN, 0x2E, 6, "C"},
    {'V', 0x2F, PLAIN, 0x2F, 25, "V"},
    {'B', 0x30, PLAIN, 0x30, 5, "B"},
    {'N', 0x31, PLAIN, 0x31, 17, "N"},
    {'M', 0x32, PLAIN, 0x32, 16, "M"},
    {vk::OEM_COMMA, 0x33, PLAIN, 0x33, 54, ","},
    {vk::OEM_PERIOD, 0x34, PLAIN, 0x34, 55, "."},
    {vk::OEM_2, 0x35, PLAIN, 0x35, 56, "/"},
    {vk::SHIFT, 0x36, PLAIN, 0x36, 229, "right Shift"},
    {vk::MULTIPLY, 0x37, PLAIN, 0x37, 85, "keypad *"},
    {vk::MENU, 0x38, PLAIN, 0x38, 226, "left Alt"},
    {vk::SPACE, 0x39, PLAIN, 0x39, 44, "Space"},
    {vk::CAPITAL, 0x3A, PLAIN, 0x3A, 57, "Caps Lock"},
    {vk::F1, 0x3B, PLAIN, 0x3B, 58, "F1"},
    {vk::F2, 0x3C, PLAIN, 0x3C, 59, "F2"},
    {vk::F3, 0x3D, PLAIN, 0x3D, 60, "F3"},
    {vk::F4, 0x3E, PLAIN, 0x3E, 61, "F4"},
    {vk::F5, 0x3F, PLAIN, 0x3F, 62, "F5"},
    {vk::F6, 0x40, PLAIN, 0x40, 63, "F6"},
    {vk::F7, 0x41, PLAIN, 0x41, 64, "F7"},
    {vk::F8, 0x42, PLAIN, 0x42, 65, "F8"},
    {vk::F9, 0x43, PLAIN, 0x43, 66, "F9"},
    {vk::F10, 0x44, PLAIN, 0x44, 67, "F10"},
    {vk::NUMLOCK, 0x45, E0, 0x45, 83, "Num Lock, which Windows marks extended"},
    {vk::SCROLL, 0x46, PLAIN, 0x46, 71, "Scroll Lock"},
    {vk::SUBTRACT, 0x4A, PLAIN, 0x4A, 86, "keypad -"},
    {vk::ADD, 0x4E, PLAIN, 0x4E, 87, "keypad +"},
    {vk::SNAPSHOT, 0x54, PLAIN, 0x54, 154, "SysRq, Alt with Print Screen"},
    {vk::OEM_102, 0x56, PLAIN, 0x56, 100, "the 102nd key"},
    {vk::F11, 0x57, PLAIN, 0x57, 68, "F11"},
    {vk::F12, 0x58, PLAIN, 0x58, 69, "F12"},
    {vk::KANA, 0x70, PLAIN, 0x70, 136, "Japanese Katakana/Hiragana"},
    {vk::CONVERT, 0x79, PLAIN, 0x79, 138, "Japanese Henkan"},
    {vk::NONCONVERT, 0x7B, PLAIN, 0x7B, 139, "Japanese Muhenkan"},

    // The extended keys: E0 codes, known to key_down by the code after the prefix.
    {vk::RETURN, 0x1C, E0, 0x1C, 88, "keypad Enter"},
    {vk::CONTROL, 0x1D, E0, 0x1D, 228, "right Ctrl"},
    {vk::DIVIDE, 0x35, E0, 0x35, 84, "keypad /"},
    {vk::SNAPSHOT, 0x37, E0, 0x37, 70, "Print Screen"},
    {vk::MENU, 0x38, E0, 0x38, 230, "right Alt"},
    {vk::HOME, 0x47, E0, 0x47, 74, "grey Home"},
    {vk::UP, 0x48, E0, 0x48, 82, "grey Up"},
    {vk::PRIOR, 0x49, E0, 0x49, 75, "grey Page Up"},
    {vk::LEFT, 0x4B, E0, 0x4B, 80, "grey Left"},
    {vk::RIGHT, 0x4D, E0, 0x4D, 79, "grey Right"},
    {vk::END, 0x4F, E0, 0x4F, 77, "grey End"},
    {vk::DOWN, 0x50, E0, 0x50, 81, "grey Down"},
    {vk::NEXT, 0x51, E0, 0x51, 78, "grey Page Down"},
    {vk::INSERT, 0x52, E0, 0x52, 73, "grey Insert"},
    {vk::DELETE_, 0x53, E0, 0x53, 76, "grey Delete"},
    {vk::LWIN, 0x5B, E0, 0x5B, 227, "left Windows key"},
    {vk::RWIN, 0x5C, E0, 0x5C, 231, "right Windows key"},
    {vk::APPS, 0x5D, E0, 0x5D, 101, "Menu key"},

    // The keypad with Num Lock on: digits; with it off the same keys send the grey block's
    // virtual keys, but their own scan codes without the prefix. Either way the keypad's keys,
    // twins of the grey ones by code.
    {vk::NUMPAD7, 0x47, PLAIN, 0x47, 95, "keypad 7"},
    {vk::HOME, 0x47, PLAIN, 0x47, 95, "keypad 7, Num Lock off"},
    {vk::NUMPAD8, 0x48, PLAIN, 0x48, 96, "keypad 8"},
    {vk::UP, 0x48, PLAIN, 0x48, 96, "keypad 8, Num Lock off"},
    {vk::NUMPAD9, 0x49, PLAIN, 0x49, 97, "keypad 9"},
    {vk::PRIOR, 0x49, PLAIN, 0x49, 97, "keypad 9, Num Lock off"},
    {vk::NUMPAD4, 0x4B, PLAIN, 0x4B, 92, "keypad 4"},
    {vk::LEFT, 0x4B, PLAIN, 0x4B, 92, "keypad 4, Num Lock off"},
    {vk::NUMPAD5, 0x4C, PLAIN, 0x4C, 93, "keypad 5"},
    {vk::CLEAR, 0x4C, PLAIN, 0x4C, 93, "keypad 5, Num Lock off"},
    {vk::NUMPAD6, 0x4D, PLAIN, 0x4D, 94, "keypad 6"},
    {vk::RIGHT, 0x4D, PLAIN, 0x4D, 94, "keypad 6, Num Lock off"},
    {vk::NUMPAD1, 0x4F, PLAIN, 0x4F, 89, "keypad 1"},
    {vk::END, 0x4F, PLAIN, 0x4F, 89, "keypad 1, Num Lock off"},
    {vk::NUMPAD2, 0x50, PLAIN, 0x50, 90, "keypad 2"},
    {vk::DOWN, 0x50, PLAIN, 0x50, 90, "keypad 2, Num Lock off"},
    {vk::NUMPAD3, 0x51, PLAIN, 0x51, 91, "keypad 3"},
    {vk::NEXT, 0x51, PLAIN, 0x51, 91, "keypad 3, Num Lock off"},
    {vk::NUMPAD0, 0x52, PLAIN, 0x52, 98, "keypad 0"},
    {vk::INSERT, 0x52, PLAIN, 0x52, 98, "keypad 0, Num Lock off"},
    {vk::DECIMAL, 0x53, PLAIN, 0x53, 99, "keypad ."},
    {vk::DELETE_, 0x53, PLAIN, 0x53, 99, "keypad ., Num Lock off"},

    // Virtual keys only (scan code 0): the key the virtual key names, grey before keypad.
    {vk::LEFT, 0, PLAIN, 0x4B, 80, "VK_LEFT alone: grey Left"},
    {vk::UP, 0, PLAIN, 0x48, 82, "VK_UP alone: grey Up"},
    {vk::RIGHT, 0, PLAIN, 0x4D, 79, "VK_RIGHT alone: grey Right"},
    {vk::DOWN, 0, PLAIN, 0x50, 81, "VK_DOWN alone: grey Down"},
    {vk::HOME, 0, PLAIN, 0x47, 74, "VK_HOME alone: grey Home"},
    {vk::PRIOR, 0, PLAIN, 0x49, 75, "VK_PRIOR alone: grey Page Up"},
    {vk::NEXT, 0, PLAIN, 0x51, 78, "VK_NEXT alone: grey Page Down"},
    {vk::DELETE_, 0, PLAIN, 0x53, 76, "VK_DELETE alone: grey Delete"},
    {vk::NUMPAD4, 0, PLAIN, 0x4B, 92, "VK_NUMPAD4 alone: keypad 4"},
    {vk::NUMPAD7, 0, PLAIN, 0x47, 95, "VK_NUMPAD7 alone: keypad 7"},
    {vk::DIVIDE, 0, PLAIN, 0x35, 84, "VK_DIVIDE alone: keypad /"},
    {vk::RCONTROL, 0, PLAIN, 0x1D, 228, "VK_RCONTROL alone: right Ctrl"},
    {vk::RMENU, 0, PLAIN, 0x38, 230, "VK_RMENU alone: right Alt"},
    {vk::LWIN, 0, PLAIN, 0x5B, 227, "VK_LWIN alone: left Windows key"},
    {vk::LSHIFT, 0, PLAIN, 0x2A, 225, "VK_LSHIFT alone"},
    {vk::SHIFT, 0, PLAIN, 0x2A, 225, "VK_SHIFT alone: left Shift"},
    {'A', 0, PLAIN, 0x1E, 4, "VK_A alone"},
    {'1', 0, PLAIN, 0x02, 30, "VK_1 alone"},
    {vk::ESCAPE, 0, PLAIN, 0x01, 41, "VK_ESCAPE alone"},
    {vk::RETURN, 0, PLAIN, 0x1C, 40, "VK_RETURN alone: the main Enter"},
    {vk::SPACE, 0, PLAIN, 0x39, 44, "VK_SPACE alone"},
    {vk::OEM_102, 0, PLAIN, 0x56, 100, "VK_OEM_102 alone"},
    {vk::F12, 0, PLAIN, 0x58, 69, "VK_F12 alone"},
    {vk::NUMLOCK, 0, PLAIN, 0x45, 83, "VK_NUMLOCK alone"},

    // No key: Pause has no make code of its own (E1 1D 45), and must not pass for Num Lock.
    {vk::PAUSE, 0x45, PLAIN, 0, 0, "Pause"},
    {vk::PAUSE, 0, PLAIN, 0, 0, "VK_PAUSE alone"},
    {vk::PACKET, 0, PLAIN, 0, 0, "VK_PACKET, a character sent as a key"},
    {vk::PACKET, 0x1E, PLAIN, 0, 0, "VK_PACKET whose scan bits look like A"},
    {vk::SLEEP, 0, PLAIN, 0, 0, "VK_SLEEP alone, which the layout has no code for"},
    {vk::SHIFT, 0x2A, E0, 0, 0, "the Shift that the grey keys fake, E0 2A"},
    {vk::VOLUME_MUTE, 0x20, E0, 0, 0, "Mute, E0 20, not D"},
    {vk::MEDIA_NEXT_TRACK, 0x19, E0, 0, 0, "Next Track, E0 19, not P"},
    {vk::SLEEP, 0x5F, E0, 0, 0, "Sleep, E0 5F"},
    {0xFF, 0x5E, E0, 0, 0, "Power, E0 5E"},
    {'A', 0x7F, E0, 0, 0, "an unknown extended code"},
    {'A', 0x9E, PLAIN, 0, 0, "a break code, A's"},
    {'A', 0xFF, PLAIN, 0, 0, "scan code FF"},
};

TEST(Win32KeyMessages, GiveTheSetOneCodeOfTheirKey) {
    for (const KeyMessage& message : key_messages) {
        for (const bool down : {true, false}) {
            const KeyInput input = win32_key_input(down, message.virtual_key, key_lparam(message.scancode, message.extended, !down, !down), us_layout);
            EXPECT_EQ(input.kind, down ? KeyInput::Kind::press : KeyInput::Kind::release) << message.key;
            EXPECT_EQ(input.pc_scancode, message.set1) << message.key << (down ? " down" : " up");
            EXPECT_EQ(input.key_id, message.usage) << message.key << (down ? " down" : " up");
            EXPECT_EQ(input.character, -1) << message.key << ": the character comes with WM_CHAR";
        }
    }
}

// A message with a scan code is not put to the layout at all: the code the keyboard sent is
// the key, whatever the layout would make of its virtual key.
TEST(Win32KeyMessages, TheLayoutIsAskedOnlyWithoutAScanCode) {
    static int asked = 0;
    const ScanCodeOfVirtualKey counting = [](unsigned) -> unsigned {
        ++asked;
        return 0x10;  // Q
    };
    asked = 0;
    EXPECT_EQ(win32_key_input(true, 'A', key_lparam(0x1E, PLAIN, false, false), counting).pc_scancode, 0x1E);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(win32_key_input(true, 'A', key_lparam(0, PLAIN, false, false), counting).pc_scancode, 0x10) << "an AZERTY A is on Q's place";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(win32_key_input(true, 'A', key_lparam(0, PLAIN, false, false), nullptr).key_id, 0) << "no layout, no key";
}

TEST(Win32KeyMessages, RepeatComesFromThePreviousStateBit) {
    EXPECT_FALSE(win32_key_input(true, vk::RIGHT, key_lparam(0x4D, E0, false, false)).repeat);
    EXPECT_TRUE(win32_key_input(true, vk::RIGHT, key_lparam(0x4D, E0, true, false)).repeat) << "auto-repeat";
    EXPECT_FALSE(win32_key_input(false, vk::RIGHT, key_lparam(0x4D, E0, true, true)).repeat) << "a release repeats nothing";
}

// Whatever a message names, it names a key the table has, with that key's code: no message
// holds down a key that key_down does not know by the same code.
TEST(Win32KeyMessages, AnyMessageGivesAKeyInRange) {
    for (const std::uintptr_t virtual_key : {std::uintptr_t{0}, std::uintptr_t{0x41}, std::uintptr_t{0x100}, ~std::uintptr_t{0}}) {
        for (const std::intptr_t lparam : {std::intptr_t{0}, std::intptr_t{-1}, INTPTR_MAX, INTPTR_MIN, std::intptr_t{0x01FF0000}}) {
            for (const bool down : {false, true}) {
                const KeyInput input = win32_key_input(down, virtual_key, lparam, us_layout);
                EXPECT_GE(input.key_id, 0);
                EXPECT_LT(input.key_id, KEY_USAGE_COUNT);
                EXPECT_EQ(input.pc_scancode, pc_scancode_of(input.key_id));
            }
        }
    }
    const ScanCodeOfVirtualKey wild = [](unsigned) -> unsigned { return 0xFFFFFFFF; };
    EXPECT_EQ(win32_key_input(true, 'A', 0, wild).key_id, 0) << "a layout's answer with a prefix that is no set-1 one";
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
