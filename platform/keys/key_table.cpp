#include "platform/keys/key_table.h"

#include <array>
#include <cstddef>

namespace {

// USB HID keyboard usage ids (page 7) of the keys that have a set-1 code. SDL's scancodes and
// the browser's KeyboardEvent.code names both stand for these ids.
namespace usage {
enum : int {
    A = 4,
    B = 5,
    C = 6,
    D = 7,
    E = 8,
    F = 9,
    G = 10,
    H = 11,
    I = 12,
    J = 13,
    K = 14,
    L = 15,
    M = 16,
    N = 17,
    O = 18,
    P = 19,
    Q = 20,
    R = 21,
    S = 22,
    T = 23,
    U = 24,
    V = 25,
    W = 26,
    X = 27,
    Y = 28,
    Z = 29,
    DIGIT_1 = 30,
    DIGIT_2 = 31,
    DIGIT_3 = 32,
    DIGIT_4 = 33,
    DIGIT_5 = 34,
    DIGIT_6 = 35,
    DIGIT_7 = 36,
    DIGIT_8 = 37,
    DIGIT_9 = 38,
    DIGIT_0 = 39,
    RETURN = 40,
    ESCAPE = 41,
    BACKSPACE = 42,
    TAB = 43,
    SPACE = 44,
    MINUS = 45,
    EQUALS = 46,
    LEFTBRACKET = 47,
    RIGHTBRACKET = 48,
    BACKSLASH = 49,
    NONUSHASH = 50,
    SEMICOLON = 51,
    APOSTROPHE = 52,
    GRAVE = 53,
    COMMA = 54,
    PERIOD = 55,
    SLASH = 56,
    CAPSLOCK = 57,
    F1 = 58,
    F2 = 59,
    F3 = 60,
    F4 = 61,
    F5 = 62,
    F6 = 63,
    F7 = 64,
    F8 = 65,
    F9 = 66,
    F10 = 67,
    F11 = 68,
    F12 = 69,
    PRINTSCREEN = 70,
    SCROLLLOCK = 71,
    INSERT = 73,
    HOME = 74,
    PAGEUP = 75,
    DELETE = 76,
    END = 77,
    PAGEDOWN = 78,
    RIGHT = 79,
    LEFT = 80,
    DOWN = 81,
    UP = 82,
    NUMLOCKCLEAR = 83,
    KP_DIVIDE = 84,
    KP_MULTIPLY = 85,
    KP_MINUS = 86,
    KP_PLUS = 87,
    KP_ENTER = 88,
    KP_1 = 89,
    KP_2 = 90,
    KP_3 = 91,
    KP_4 = 92,
    KP_5 = 93,
    KP_6 = 94,
    KP_7 = 95,
    KP_8 = 96,
    KP_9 = 97,
    KP_0 = 98,
    KP_PERIOD = 99,
    NONUSBACKSLASH = 100,
    APPLICATION = 101,
    INTERNATIONAL1 = 135,
    INTERNATIONAL2 = 136,
    INTERNATIONAL3 = 137,
    INTERNATIONAL4 = 138,
    INTERNATIONAL5 = 139,
    SYSREQ = 154,
    LCTRL = 224,
    LSHIFT = 225,
    LALT = 226,
    LGUI = 227,
    RCTRL = 228,
    RSHIFT = 229,
    RALT = 230,
    RGUI = 231,
};
}  // namespace usage

struct KeyCode {
    int usage;
    unsigned char pc;  // set-1 make code, E0 prefix dropped
};

// The PC/AT 101/102/104-key keyboard plus the Japanese keys that have set-1 codes below 128.
// Usage ids missing here (media keys, F13 and up, keypad '=' ...) have no PC key and give 0.
constexpr KeyCode key_codes[] = {
    {usage::ESCAPE, 1},          // Esc
    {usage::DIGIT_1, 2},               // 1 !
    {usage::DIGIT_2, 3},               // 2 @
    {usage::DIGIT_3, 4},               // 3 #
    {usage::DIGIT_4, 5},               // 4 $
    {usage::DIGIT_5, 6},               // 5 %
    {usage::DIGIT_6, 7},               // 6 ^
    {usage::DIGIT_7, 8},               // 7 &
    {usage::DIGIT_8, 9},               // 8 *
    {usage::DIGIT_9, 10},              // 9 (
    {usage::DIGIT_0, 11},              // 0 )
    {usage::MINUS, 12},          // - _
    {usage::EQUALS, 13},         // = +
    {usage::BACKSPACE, 14},      // Backspace
    {usage::TAB, 15},            // Tab
    {usage::Q, 16},              // Q
    {usage::W, 17},              // W
    {usage::E, 18},              // E
    {usage::R, 19},              // R
    {usage::T, 20},              // T
    {usage::Y, 21},              // Y
    {usage::U, 22},              // U
    {usage::I, 23},              // I
    {usage::O, 24},              // O
    {usage::P, 25},              // P
    {usage::LEFTBRACKET, 26},    // [ {
    {usage::RIGHTBRACKET, 27},   // ] }
    {usage::RETURN, 28},         // Enter
    {usage::KP_ENTER, 28},       // keypad Enter, E0 1C
    {usage::LCTRL, 29},          // left Ctrl
    {usage::RCTRL, 29},          // right Ctrl, E0 1D
    {usage::A, 30},              // A
    {usage::S, 31},              // S
    {usage::D, 32},              // D
    {usage::F, 33},              // F
    {usage::G, 34},              // G
    {usage::H, 35},              // H
    {usage::J, 36},              // J
    {usage::K, 37},              // K
    {usage::L, 38},              // L
    {usage::SEMICOLON, 39},      // ; :
    {usage::APOSTROPHE, 40},     // ' "
    {usage::GRAVE, 41},          // ` ~
    {usage::LSHIFT, 42},         // left Shift
    {usage::BACKSLASH, 43},      // \ | (US position, above Enter)
    {usage::NONUSHASH, 43},      // # ~ on ISO boards, same position and code
    {usage::Z, 44},              // Z
    {usage::X, 45},              // X
    {usage::C, 46},              // C
    {usage::V, 47},              // V
    {usage::B, 48},              // B
    {usage::N, 49},              // N
    {usage::M, 50},              // M
    {usage::COMMA, 51},          // , <
    {usage::PERIOD, 52},         // . >
    {usage::SLASH, 53},          // / ?
    {usage::KP_DIVIDE, 53},      // keypad /, E0 35
    {usage::RSHIFT, 54},         // right Shift
    {usage::KP_MULTIPLY, 55},    // keypad *
    {usage::PRINTSCREEN, 55},    // Print Screen, E0 2A E0 37: the last byte is 37
    {usage::LALT, 56},           // left Alt
    {usage::RALT, 56},           // right Alt (AltGr), E0 38
    {usage::SPACE, 57},          // Space
    {usage::CAPSLOCK, 58},       // Caps Lock
    {usage::F1, 59},             // F1
    {usage::F2, 60},             // F2
    {usage::F3, 61},             // F3
    {usage::F4, 62},             // F4
    {usage::F5, 63},             // F5
    {usage::F6, 64},             // F6
    {usage::F7, 65},             // F7
    {usage::F8, 66},             // F8
    {usage::F9, 67},             // F9
    {usage::F10, 68},            // F10
    {usage::NUMLOCKCLEAR, 69},   // Num Lock
    {usage::SCROLLLOCK, 70},     // Scroll Lock
    {usage::KP_7, 71},           // keypad 7 / Home
    {usage::HOME, 71},           // grey Home, E0 47
    {usage::KP_8, 72},           // keypad 8 / Up
    {usage::UP, 72},             // grey Up, E0 48
    {usage::KP_9, 73},           // keypad 9 / Page Up
    {usage::PAGEUP, 73},         // grey Page Up, E0 49
    {usage::KP_MINUS, 74},       // keypad -
    {usage::KP_4, 75},           // keypad 4 / Left
    {usage::LEFT, 75},           // grey Left, E0 4B
    {usage::KP_5, 76},           // keypad 5
    {usage::KP_6, 77},           // keypad 6 / Right
    {usage::RIGHT, 77},          // grey Right, E0 4D
    {usage::KP_PLUS, 78},        // keypad +
    {usage::KP_1, 79},           // keypad 1 / End
    {usage::END, 79},            // grey End, E0 4F
    {usage::KP_2, 80},           // keypad 2 / Down
    {usage::DOWN, 80},           // grey Down, E0 50
    {usage::KP_3, 81},           // keypad 3 / Page Down
    {usage::PAGEDOWN, 81},       // grey Page Down, E0 51
    {usage::KP_0, 82},           // keypad 0 / Insert
    {usage::INSERT, 82},         // grey Insert, E0 52
    {usage::KP_PERIOD, 83},      // keypad . / Delete
    {usage::DELETE, 83},         // grey Delete, E0 53
    {usage::SYSREQ, 84},         // SysRq (Alt + Print Screen)
    {usage::NONUSBACKSLASH, 86}, // the 102nd key, \ | or < > left of Z on ISO boards
    {usage::F11, 87},            // F11
    {usage::F12, 88},            // F12
    {usage::LGUI, 91},           // left Windows key, E0 5B
    {usage::RGUI, 92},           // right Windows key, E0 5C
    {usage::APPLICATION, 93},    // Menu key, E0 5D
    {usage::INTERNATIONAL2, 112},// Japanese Katakana/Hiragana
    {usage::INTERNATIONAL1, 115},// Japanese Ro (\ _)
    {usage::INTERNATIONAL4, 121},// Japanese Henkan
    {usage::INTERNATIONAL5, 123},// Japanese Muhenkan
    {usage::INTERNATIONAL3, 125},// Japanese Yen
    // Pause is left out on purpose: it sends E1 1D 45 E1 9D C5 and has no make code of its own;
    // giving it 69 would make it look like Num Lock to a program that watches held keys.
};

// The lookup table over every usage id, filled from key_codes when compiled.
constexpr std::array<unsigned char, KEY_USAGE_COUNT> pc_codes = [] {
    std::array<unsigned char, KEY_USAGE_COUNT> codes{};
    for (const KeyCode& key : key_codes) codes[static_cast<std::size_t>(key.usage)] = key.pc;
    return codes;
}();

// The upper half of code page 437, indexed by byte - 128 (bytes 128-254; 255, the no-break
// space, is left out so that every byte here is a visible character).
constexpr char32_t cp437_upper[127] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',  // 80
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  // 90
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',  // A0
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',  // B0
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',  // C0
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',  // D0
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',  // E0
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■',        // F0
};

}  // namespace

int pc_scancode_of(int key_usage) {
    if (key_usage < 0 || key_usage >= KEY_USAGE_COUNT) return 0;
    return pc_codes[static_cast<std::size_t>(key_usage)];
}

int cp437_from_unicode(char32_t code_point) {
    if (code_point <= 127) return -1;
    for (std::size_t i = 0; i < std::size(cp437_upper); ++i)
        if (cp437_upper[i] == code_point) return static_cast<int>(128 + i);
    return -1;
}
