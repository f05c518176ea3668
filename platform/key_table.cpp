#include "platform/key_table.h"

#include <SDL.h>

#include <array>
#include <cstddef>

namespace {

struct KeyCode {
    SDL_Scancode sdl;
    unsigned char pc;  // set-1 make code, E0 prefix dropped
};

// The PC/AT 101/102/104-key keyboard plus the Japanese keys that have set-1 codes below 128.
// SDL scancodes missing here (media keys, F13 and up, keypad '=' ...) have no PC key and give 0.
constexpr KeyCode key_codes[] = {
    {SDL_SCANCODE_ESCAPE, 1},          // Esc
    {SDL_SCANCODE_1, 2},               // 1 !
    {SDL_SCANCODE_2, 3},               // 2 @
    {SDL_SCANCODE_3, 4},               // 3 #
    {SDL_SCANCODE_4, 5},               // 4 $
    {SDL_SCANCODE_5, 6},               // 5 %
    {SDL_SCANCODE_6, 7},               // 6 ^
    {SDL_SCANCODE_7, 8},               // 7 &
    {SDL_SCANCODE_8, 9},               // 8 *
    {SDL_SCANCODE_9, 10},              // 9 (
    {SDL_SCANCODE_0, 11},              // 0 )
    {SDL_SCANCODE_MINUS, 12},          // - _
    {SDL_SCANCODE_EQUALS, 13},         // = +
    {SDL_SCANCODE_BACKSPACE, 14},      // Backspace
    {SDL_SCANCODE_TAB, 15},            // Tab
    {SDL_SCANCODE_Q, 16},              // Q
    {SDL_SCANCODE_W, 17},              // W
    {SDL_SCANCODE_E, 18},              // E
    {SDL_SCANCODE_R, 19},              // R
    {SDL_SCANCODE_T, 20},              // T
    {SDL_SCANCODE_Y, 21},              // Y
    {SDL_SCANCODE_U, 22},              // U
    {SDL_SCANCODE_I, 23},              // I
    {SDL_SCANCODE_O, 24},              // O
    {SDL_SCANCODE_P, 25},              // P
    {SDL_SCANCODE_LEFTBRACKET, 26},    // [ {
    {SDL_SCANCODE_RIGHTBRACKET, 27},   // ] }
    {SDL_SCANCODE_RETURN, 28},         // Enter
    {SDL_SCANCODE_KP_ENTER, 28},       // keypad Enter, E0 1C
    {SDL_SCANCODE_LCTRL, 29},          // left Ctrl
    {SDL_SCANCODE_RCTRL, 29},          // right Ctrl, E0 1D
    {SDL_SCANCODE_A, 30},              // A
    {SDL_SCANCODE_S, 31},              // S
    {SDL_SCANCODE_D, 32},              // D
    {SDL_SCANCODE_F, 33},              // F
    {SDL_SCANCODE_G, 34},              // G
    {SDL_SCANCODE_H, 35},              // H
    {SDL_SCANCODE_J, 36},              // J
    {SDL_SCANCODE_K, 37},              // K
    {SDL_SCANCODE_L, 38},              // L
    {SDL_SCANCODE_SEMICOLON, 39},      // ; :
    {SDL_SCANCODE_APOSTROPHE, 40},     // ' "
    {SDL_SCANCODE_GRAVE, 41},          // ` ~
    {SDL_SCANCODE_LSHIFT, 42},         // left Shift
    {SDL_SCANCODE_BACKSLASH, 43},      // \ | (US position, above Enter)
    {SDL_SCANCODE_NONUSHASH, 43},      // # ~ on ISO boards, same position and code
    {SDL_SCANCODE_Z, 44},              // Z
    {SDL_SCANCODE_X, 45},              // X
    {SDL_SCANCODE_C, 46},              // C
    {SDL_SCANCODE_V, 47},              // V
    {SDL_SCANCODE_B, 48},              // B
    {SDL_SCANCODE_N, 49},              // N
    {SDL_SCANCODE_M, 50},              // M
    {SDL_SCANCODE_COMMA, 51},          // , <
    {SDL_SCANCODE_PERIOD, 52},         // . >
    {SDL_SCANCODE_SLASH, 53},          // / ?
    {SDL_SCANCODE_KP_DIVIDE, 53},      // keypad /, E0 35
    {SDL_SCANCODE_RSHIFT, 54},         // right Shift
    {SDL_SCANCODE_KP_MULTIPLY, 55},    // keypad *
    {SDL_SCANCODE_PRINTSCREEN, 55},    // Print Screen, E0 2A E0 37: the last byte is 37
    {SDL_SCANCODE_LALT, 56},           // left Alt
    {SDL_SCANCODE_RALT, 56},           // right Alt (AltGr), E0 38
    {SDL_SCANCODE_SPACE, 57},          // Space
    {SDL_SCANCODE_CAPSLOCK, 58},       // Caps Lock
    {SDL_SCANCODE_F1, 59},             // F1
    {SDL_SCANCODE_F2, 60},             // F2
    {SDL_SCANCODE_F3, 61},             // F3
    {SDL_SCANCODE_F4, 62},             // F4
    {SDL_SCANCODE_F5, 63},             // F5
    {SDL_SCANCODE_F6, 64},             // F6
    {SDL_SCANCODE_F7, 65},             // F7
    {SDL_SCANCODE_F8, 66},             // F8
    {SDL_SCANCODE_F9, 67},             // F9
    {SDL_SCANCODE_F10, 68},            // F10
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},   // Num Lock
    {SDL_SCANCODE_SCROLLLOCK, 70},     // Scroll Lock
    {SDL_SCANCODE_KP_7, 71},           // keypad 7 / Home
    {SDL_SCANCODE_HOME, 71},           // grey Home, E0 47
    {SDL_SCANCODE_KP_8, 72},           // keypad 8 / Up
    {SDL_SCANCODE_UP, 72},             // grey Up, E0 48
    {SDL_SCANCODE_KP_9, 73},           // keypad 9 / Page Up
    {SDL_SCANCODE_PAGEUP, 73},         // grey Page Up, E0 49
    {SDL_SCANCODE_KP_MINUS, 74},       // keypad -
    {SDL_SCANCODE_KP_4, 75},           // keypad 4 / Left
    {SDL_SCANCODE_LEFT, 75},           // grey Left, E0 4B
    {SDL_SCANCODE_KP_5, 76},           // keypad 5
    {SDL_SCANCODE_KP_6, 77},           // keypad 6 / Right
    {SDL_SCANCODE_RIGHT, 77},          // grey Right, E0 4D
    {SDL_SCANCODE_KP_PLUS, 78},        // keypad +
    {SDL_SCANCODE_KP_1, 79},           // keypad 1 / End
    {SDL_SCANCODE_END, 79},            // grey End, E0 4F
    {SDL_SCANCODE_KP_2, 80},           // keypad 2 / Down
    {SDL_SCANCODE_DOWN, 80},           // grey Down, E0 50
    {SDL_SCANCODE_KP_3, 81},           // keypad 3 / Page Down
    {SDL_SCANCODE_PAGEDOWN, 81},       // grey Page Down, E0 51
    {SDL_SCANCODE_KP_0, 82},           // keypad 0 / Insert
    {SDL_SCANCODE_INSERT, 82},         // grey Insert, E0 52
    {SDL_SCANCODE_KP_PERIOD, 83},      // keypad . / Delete
    {SDL_SCANCODE_DELETE, 83},         // grey Delete, E0 53
    {SDL_SCANCODE_SYSREQ, 84},         // SysRq (Alt + Print Screen)
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, // the 102nd key, \ | or < > left of Z on ISO boards
    {SDL_SCANCODE_F11, 87},            // F11
    {SDL_SCANCODE_F12, 88},            // F12
    {SDL_SCANCODE_LGUI, 91},           // left Windows key, E0 5B
    {SDL_SCANCODE_RGUI, 92},           // right Windows key, E0 5C
    {SDL_SCANCODE_APPLICATION, 93},    // Menu key, E0 5D
    {SDL_SCANCODE_INTERNATIONAL2, 112},// Japanese Katakana/Hiragana
    {SDL_SCANCODE_INTERNATIONAL1, 115},// Japanese Ro (\ _)
    {SDL_SCANCODE_INTERNATIONAL4, 121},// Japanese Henkan
    {SDL_SCANCODE_INTERNATIONAL5, 123},// Japanese Muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 125},// Japanese Yen
    // Pause is left out on purpose: it sends E1 1D 45 E1 9D C5 and has no make code of its own;
    // giving it 69 would make it look like Num Lock to a program that watches held keys.
};

// The lookup table over every SDL scancode, filled from key_codes when compiled.
constexpr std::array<unsigned char, SDL_NUM_SCANCODES> pc_codes = [] {
    std::array<unsigned char, SDL_NUM_SCANCODES> codes{};
    for (const KeyCode& key : key_codes) codes[static_cast<std::size_t>(key.sdl)] = key.pc;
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

// Shifted characters of the US layout for the keys that are not letters.
constexpr char us_unshifted[] = "1234567890-=[]\\;',./`";
constexpr char us_shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
static_assert(sizeof us_unshifted == sizeof us_shifted);

// The keypad keys by SDL scancode, in SDL's order from KP_DIVIDE to KP_PERIOD; 0 marks the keys
// that type only with Num Lock, whose character is in keypad_numlock.
constexpr char keypad_always[] = {'/', '*', '-', '+', '\r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr char keypad_numlock[] = {0, 0, 0, 0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.'};
static_assert(SDL_SCANCODE_KP_PERIOD - SDL_SCANCODE_KP_DIVIDE + 1 == sizeof keypad_always);
static_assert(sizeof keypad_always == sizeof keypad_numlock);

}  // namespace

int pc_scancode_of(int sdl_scancode) {
    if (sdl_scancode < 0 || sdl_scancode >= SDL_NUM_SCANCODES) return 0;
    return pc_codes[static_cast<std::size_t>(sdl_scancode)];
}

int cp437_from_unicode(char32_t code_point) {
    if (code_point <= 127) return -1;
    for (std::size_t i = 0; i < std::size(cp437_upper); ++i)
        if (cp437_upper[i] == code_point) return static_cast<int>(128 + i);
    return -1;
}

// This works from key events, not from SDL's text input: the character comes from the layout's
// unshifted keycode, and Shift is applied with the US shift map, so a shifted non-letter key of
// another layout may type the wrong character. Dead keys, compose sequences and input methods are
// not handled, and AltGr counts as Alt, so the characters it selects are not typed.
int cp437_char_of(std::int32_t sdl_keycode, int sdl_scancode, unsigned modifiers) {
    // Alt and Windows-key chords are commands, not text; the key then queues as 255 + scancode.
    if ((modifiers & (KMOD_ALT | KMOD_GUI)) != 0) return -1;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool upper = shift != ((modifiers & KMOD_CAPS) != 0);

    // Keypad keys are found by scancode, the physical key, so Num Lock decides whether the
    // digits type or act as cursor keys whatever keycode the system reports for them.
    if (sdl_scancode >= SDL_SCANCODE_KP_DIVIDE && sdl_scancode <= SDL_SCANCODE_KP_PERIOD) {
        const auto i = static_cast<std::size_t>(sdl_scancode - SDL_SCANCODE_KP_DIVIDE);
        if (keypad_always[i] != 0) return keypad_always[i];
        return (modifiers & KMOD_NUM) != 0 ? keypad_numlock[i] : -1;
    }

    // Control keys type their control character whatever Ctrl and Shift say.
    switch (sdl_keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return '\r';
    case SDLK_SPACE: return ' ';
    case SDLK_BACKSPACE: return '\b';
    case SDLK_TAB: return '\t';
    case SDLK_ESCAPE: return 27;
    default: break;
    }

    if (sdl_keycode >= 'a' && sdl_keycode <= 'z') {
        if (ctrl) return sdl_keycode - 'a' + 1;  // Ctrl+A is 1 ... Ctrl+Z is 26
        return upper ? sdl_keycode - 'a' + 'A' : sdl_keycode;
    }
    // Ctrl with any other key types nothing.
    if (ctrl) return -1;

    if (sdl_keycode >= 33 && sdl_keycode <= 126) {
        if (shift) {
            for (std::size_t i = 0; us_unshifted[i] != '\0'; ++i)
                if (us_unshifted[i] == sdl_keycode) return us_shifted[i];
        }
        return sdl_keycode;
    }

    // Keycodes above 127 without the scancode bit are the layout's own characters.
    if (sdl_keycode > 127 && sdl_keycode < SDLK_SCANCODE_MASK) {
        const auto code_point = static_cast<char32_t>(sdl_keycode);
        // Lowercase Latin-1 letters are 0xE0-0xFE except the division sign; their capitals are
        // 0x20 lower. CP437 lacks many capitals (no À or Ê), so those stay lowercase.
        if (upper && code_point >= 0xE0 && code_point <= 0xFE && code_point != 0xF7) {
            const int capital = cp437_from_unicode(code_point - 0x20);
            if (capital >= 0) return capital;
        }
        return cp437_from_unicode(code_point);
    }
    return -1;
}
