// Win32's key messages in the keyboard's terms. The expected values are the PC set-1 make codes
// of a US keyboard (E0 marks the extended keys, as lParam bit 24 does) and the USB HID usage
// ids of the keys; the virtual keys are Windows' VK_ codes.

#include "platform/win32/keys.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
    std::string key;
};

// A key as Windows reports it by its scan code: the code it sends is the make code key_down
// knows it by.
struct SentKey {
    unsigned virtual_key;
    int scancode;
    bool extended;
    int usage;
    const char* key;
};

// The letters and digits, whose virtual keys are their characters: set 1 numbers each row of
// the board from left to right, and the usages go A to Z from 4, then 1 to 9 and 0.
struct CharacterRow {
    int first_scancode;
    std::string_view keys;
};
constexpr CharacterRow character_rows[] = {{0x02, "1234567890"}, {0x10, "QWERTYUIOP"}, {0x1E, "ASDFGHJKL"}, {0x2C, "ZXCVBNM"}};

int usage_of_character(char c) { return c >= 'A' && c <= 'Z' ? 4 + (c - 'A') : c == '0' ? 39 : 30 + (c - '1'); }

// The other keys of a 105-key board; F1 to F10 come in a row in every numbering, after Caps Lock.
constexpr SentKey other_keys[] = {
    {vk::ESCAPE, 0x01, PLAIN, 41, "Esc"},
    {vk::OEM_MINUS, 0x0C, PLAIN, 45, "-"},
    {vk::OEM_PLUS, 0x0D, PLAIN, 46, "="},
    {vk::BACK, 0x0E, PLAIN, 42, "Backspace"},
    {vk::TAB, 0x0F, PLAIN, 43, "Tab"},
    {vk::OEM_4, 0x1A, PLAIN, 47, "["},
    {vk::OEM_6, 0x1B, PLAIN, 48, "]"},
    {vk::RETURN, 0x1C, PLAIN, 40, "Enter"},
    {vk::CONTROL, 0x1D, PLAIN, 224, "left Ctrl"},
    {vk::OEM_1, 0x27, PLAIN, 51, ";"},
    {vk::OEM_7, 0x28, PLAIN, 52, "'"},
    {vk::OEM_3, 0x29, PLAIN, 53, "`"},
    {vk::SHIFT, 0x2A, PLAIN, 225, "left Shift"},
    {vk::OEM_5, 0x2B, PLAIN, 49, "\\, also the ISO # key"},
    {vk::OEM_COMMA, 0x33, PLAIN, 54, ","},
    {vk::OEM_PERIOD, 0x34, PLAIN, 55, "."},
    {vk::OEM_2, 0x35, PLAIN, 56, "/"},
    {vk::SHIFT, 0x36, PLAIN, 229, "right Shift"},
    {vk::MULTIPLY, 0x37, PLAIN, 85, "keypad *"},
    {vk::MENU, 0x38, PLAIN, 226, "left Alt"},
    {vk::SPACE, 0x39, PLAIN, 44, "Space"},
    {vk::CAPITAL, 0x3A, PLAIN, 57, "Caps Lock"},
    {vk::NUMLOCK, 0x45, E0, 83, "Num Lock, which Windows marks extended"},
    {vk::SCROLL, 0x46, PLAIN, 71, "Scroll Lock"},
    {vk::SUBTRACT, 0x4A, PLAIN, 86, "keypad -"},
    {vk::ADD, 0x4E, PLAIN, 87, "keypad +"},
    {vk::SNAPSHOT, 0x54, PLAIN, 154, "SysRq, Alt with Print Screen"},
    {vk::OEM_102, 0x56, PLAIN, 100, "the 102nd key"},
    {vk::F11, 0x57, PLAIN, 68, "F11"},
    {vk::F12, 0x58, PLAIN, 69, "F12"},
    {vk::KANA, 0x70, PLAIN, 136, "Japanese Katakana/Hiragana"},
    {vk::CONVERT, 0x79, PLAIN, 138, "Japanese Henkan"},
    {vk::NONCONVERT, 0x7B, PLAIN, 139, "Japanese Muhenkan"},

    // The extended keys outside the grey block: E0 codes, known to key_down by the code after
    // the prefix.
    {vk::RETURN, 0x1C, E0, 88, "keypad Enter"},
    {vk::CONTROL, 0x1D, E0, 228, "right Ctrl"},
    {vk::DIVIDE, 0x35, E0, 84, "keypad /"},
    {vk::SNAPSHOT, 0x37, E0, 70, "Print Screen"},
    {vk::MENU, 0x38, E0, 230, "right Alt"},
    {vk::LWIN, 0x5B, E0, 227, "left Windows key"},
    {vk::RWIN, 0x5C, E0, 231, "right Windows key"},
    {vk::APPS, 0x5D, E0, 101, "Menu key"},
};

// The keypad's keys and their twins in the grey block, which send the keypad's code with E0.
// With Num Lock on the keypad sends digits; with it off the grey block's virtual keys, but its
// own scan codes without the prefix: the keypad's keys either way. A virtual key alone names
// the keypad's key for a digit, the grey key for a grey block's one.
struct KeypadKey {
    unsigned digit;
    unsigned grey;  // the virtual key with Num Lock off, which the grey twin sends too
    int scancode;
    int usage;
    int grey_usage;  // the grey twin's; 0 for keypad 5, which has none
    const char* key;
};
constexpr KeypadKey keypad_keys[] = {
    {vk::NUMPAD7, vk::HOME, 0x47, 95, 74, "keypad 7 / Home"},
    {vk::NUMPAD8, vk::UP, 0x48, 96, 82, "keypad 8 / Up"},
    {vk::NUMPAD9, vk::PRIOR, 0x49, 97, 75, "keypad 9 / Page Up"},
    {vk::NUMPAD4, vk::LEFT, 0x4B, 92, 80, "keypad 4 / Left"},
    {vk::NUMPAD5, vk::CLEAR, 0x4C, 93, 0, "keypad 5"},
    {vk::NUMPAD6, vk::RIGHT, 0x4D, 94, 79, "keypad 6 / Right"},
    {vk::NUMPAD1, vk::END, 0x4F, 89, 77, "keypad 1 / End"},
    {vk::NUMPAD2, vk::DOWN, 0x50, 90, 81, "keypad 2 / Down"},
    {vk::NUMPAD3, vk::NEXT, 0x51, 91, 78, "keypad 3 / Page Down"},
    {vk::NUMPAD0, vk::INSERT, 0x52, 98, 73, "keypad 0 / Insert"},
    {vk::DECIMAL, vk::DELETE_, 0x53, 99, 76, "keypad . / Delete"},
};

// Messages as they come, to the letter. Virtual keys only (scan code 0) outside the keypad: the
// key the virtual key names.
const KeyMessage other_messages[] = {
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

// Every key of a 105-key board as Windows reports it, with Num Lock on and off, then messages
// without a scan code, then the messages that name no key.
std::vector<KeyMessage> key_messages() {
    std::vector<KeyMessage> messages;
    const auto sent = [&](unsigned virtual_key, int scancode, bool extended, int usage, const std::string& key) {
        messages.push_back({virtual_key, scancode, extended, scancode, usage, key});
    };
    for (const CharacterRow& row : character_rows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i) {
            const char c = row.keys[i];
            sent(static_cast<unsigned char>(c), row.first_scancode + static_cast<int>(i), PLAIN, usage_of_character(c), std::string(1, c));
        }
    }
    for (int i = 0; i < 10; ++i) {
        std::string name = "F";
        name += std::to_string(i + 1);
        sent(vk::F1 + static_cast<unsigned>(i), 0x3B + i, PLAIN, 58 + i, name);
    }
    for (const SentKey& key : other_keys) sent(key.virtual_key, key.scancode, key.extended, key.usage, key.key);
    for (const KeypadKey& key : keypad_keys) {
        sent(key.digit, key.scancode, PLAIN, key.usage, key.key);
        sent(key.grey, key.scancode, PLAIN, key.usage, std::string(key.key) + ", Num Lock off");
        messages.push_back({key.digit, 0, PLAIN, key.scancode, key.usage, std::string(key.key) + ", its digit's virtual key alone"});
        if (key.grey_usage == 0) continue;
        sent(key.grey, key.scancode, E0, key.grey_usage, std::string(key.key) + ", the grey key");
        messages.push_back({key.grey, 0, PLAIN, key.scancode, key.grey_usage, std::string(key.key) + ", the grey key's virtual key alone"});
    }
    messages.insert(messages.end(), std::begin(other_messages), std::end(other_messages));
    return messages;
}

TEST(Win32KeyMessages, GiveTheSetOneCodeOfTheirKey) {
    for (const KeyMessage& message : key_messages()) {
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
