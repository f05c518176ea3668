// The character a key types, from SDL's key events; the window thread's half of the key table.
#include <SDL.h>

#include <cstddef>

#include "platform/keys/key_table.h"
#include "platform/sdl/key_table.h"

// SDL's scancodes are the USB usage ids the key table is indexed by.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_ESCAPE == 41 && SDL_SCANCODE_KP_PERIOD == 99 && SDL_SCANCODE_INTERNATIONAL5 == 139);
static_assert(SDL_NUM_SCANCODES == KEY_USAGE_COUNT);

namespace {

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
