/*
 * Checks three lookups that together turn an SDL key press into what a DOS-style program sees. One
 * gives the PC scancode of an SDL scancode, with 0 for none; one gives the CP437 character typed
 * by a keycode, scancode and modifier set, with -1 for none; one gives the upper-half CP437 byte
 * of a Unicode code point, again with -1 for none. Tables of expected values pin single answers,
 * and sweeps over whole input ranges then show that nothing outside the tables collides or leaves
 * its range. The tests share no state and may run in any order.
 */
#include "platform/keys/key_table.h"
#include "platform/sdl/key_table.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace {

// The last rows expect 0, the answer for a key that has no code. Callers can tell it from a real
// key because the codes start at 1.
TEST(PcScancode, KeysGiveTheirSetOneCode) {
    const std::pair<SDL_Scancode, int> rows[] = {
        {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_Q, 16},         {SDL_SCANCODE_P, 25},
        {SDL_SCANCODE_RETURN, 28},    {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_L, 38},
        {SDL_SCANCODE_GRAVE, 41},     {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_NONUSHASH, 43},
        {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_M, 50},         {SDL_SCANCODE_SLASH, 53},
        {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_F1, 59},        {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_HOME, 71},      {SDL_SCANCODE_UP, 72},        {SDL_SCANCODE_PAGEUP, 73},
        {SDL_SCANCODE_LEFT, 75},      {SDL_SCANCODE_RIGHT, 77},     {SDL_SCANCODE_DOWN, 80},
        {SDL_SCANCODE_PAGEDOWN, 81},  {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},       {SDL_SCANCODE_LGUI, 91},      {SDL_SCANCODE_RGUI, 92},
        {SDL_SCANCODE_APPLICATION, 93}, {SDL_SCANCODE_KP_EQUALS, 0}, {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_F13, 0},        {SDL_SCANCODE_MUTE, 0},
    };
    for (const auto& [sdl, pc] : rows) EXPECT_EQ(pc_scancode_of(sdl), pc) << "SDL scancode " << sdl;
}

// Works in two passes: the listed pairs must agree, then a sweep over the SDL scancodes must find
// no sharing beyond those pairs. A new shared code therefore needs a row here as well as in the
// lookup.
TEST(PcScancode, ExtendedKeysShareTheirTwinsCode) {
    const std::pair<SDL_Scancode, SDL_Scancode> twins[] = {
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},     {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9},   {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},
        {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},     {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0},   {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RETURN}, {SDL_SCANCODE_RCTRL, SDL_SCANCODE_LCTRL},
        {SDL_SCANCODE_RALT, SDL_SCANCODE_LALT},     {SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_SLASH},
        {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_KP_MULTIPLY},
        {SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_BACKSLASH},
    };
    // Sets rather than pairs, so that the order within a pair does not matter and an entry
    // compares directly with the groups the sweep collects.
    std::set<std::set<int>> allowed;
    for (const auto& [extended, twin] : twins) {
        // Without this check two unmapped keys would pass as twins, since both would give 0.
        EXPECT_NE(pc_scancode_of(twin), 0) << "SDL scancode " << twin;
        EXPECT_EQ(pc_scancode_of(extended), pc_scancode_of(twin)) << "SDL scancode " << extended;
        allowed.insert(std::set<int>{static_cast<int>(extended), static_cast<int>(twin)});
    }

    // Apart from those pairs no two SDL keys share a code, every code is 0-127, and the whole
    // 102-key set (1-83, SysRq 84, 86-88) is reachable.
    std::map<int, std::set<int>> keys_of_code;
    // Walks the plain integers, so values between the named SDL scancodes are tried too.
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const int pc = pc_scancode_of(sdl);
        ASSERT_GE(pc, 0) << "SDL scancode " << sdl;
        ASSERT_LE(pc, 127) << "SDL scancode " << sdl;
        // Keys without a code are left out; otherwise they would form one large group under 0 and
        // count as sharing.
        if (pc != 0) keys_of_code[pc].insert(sdl);
    }
    for (const auto& [pc, keys] : keys_of_code)
        if (keys.size() > 1) {
            // The whole group must equal an allowed pair. Code 72 collects Up and keypad 8, which
            // passes; a third key giving 72 would make a group of three that matches no entry.
            EXPECT_TRUE(allowed.count(keys)) << "keys sharing PC code " << pc;
        }
    for (int pc = 1; pc <= 88; ++pc)
        if (pc != 85) {
            // Using count rather than operator[] keeps the check from adding an empty group for a
            // missing code.
            EXPECT_TRUE(keys_of_code.count(pc)) << "no key gives PC code " << pc;
        }
}

TEST(PcScancode, OutOfRangeGivesZero) {
    // Tries both sides of the range, with SDL_NUM_SCANCODES as the first value past the end. The
    // braces turn that enumerator into an int, as the list needs one common type.
    for (const int sdl : {-1, INT_MIN, int{SDL_NUM_SCANCODES}, SDL_NUM_SCANCODES + 1, INT_MAX})
        EXPECT_EQ(pc_scancode_of(sdl), 0) << sdl;
}

// One row of the typing table: the three inputs of a key press and the character expected from it.
struct Press {
    // A plain signed integer, so that rows can hold raw code points such as 0xE9 as well as
    // invalid values such as -5.
    std::int32_t keycode;
    SDL_Scancode scancode;
    unsigned modifiers;
    // The CP437 byte, or -1 when nothing is typed. As an int, 0x82 stays 130 and cannot be
    // mistaken for a negative value.
    int typed;
};

TEST(Cp437Char, KeyPressesTypeTheirCharacter) {
    // SDL has separate bits for the left and right keys. The rows use both sides, so a lookup that
    // tests just one of them fails.
    constexpr unsigned shift = KMOD_LSHIFT, rshift = KMOD_RSHIFT, caps = KMOD_CAPS;
    constexpr unsigned ctrl = KMOD_LCTRL, rctrl = KMOD_RCTRL, num = KMOD_NUM;
    // Ctrl with a letter gives its place in the alphabet, whatever Shift and Caps Lock say: c is
    // the third letter, so right Ctrl with Shift and C types 3, and Z types 26.
    const Press rows[] = {
        // Letters: Shift xor Caps Lock gives the capital; Num Lock does not matter.
        {SDLK_a, SDL_SCANCODE_A, 0, 'a'},
        {SDLK_a, SDL_SCANCODE_A, shift, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, rshift, 'Z'},
        {SDLK_q, SDL_SCANCODE_Q, caps, 'Q'},
        {SDLK_q, SDL_SCANCODE_Q, caps | shift, 'q'},
        {SDLK_m, SDL_SCANCODE_M, num, 'm'},
        // Ctrl with letters gives control codes, with other printable keys nothing.
        {SDLK_a, SDL_SCANCODE_A, ctrl, 1},
        {SDLK_c, SDL_SCANCODE_C, rctrl | shift, 3},
        {SDLK_z, SDL_SCANCODE_Z, ctrl | caps, 26},
        {SDLK_1, SDL_SCANCODE_1, ctrl, -1},
        // Control keys, unaffected by Shift and Ctrl.
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, ctrl, 13},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, shift, 32},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, shift, 9},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27},
        // Other printable keys and the US shift map; Caps Lock leaves them alone.
        {SDLK_1, SDL_SCANCODE_1, 0, '1'},
        {SDLK_1, SDL_SCANCODE_1, shift, '!'},
        {SDLK_2, SDL_SCANCODE_2, shift, '@'},
        {SDLK_0, SDL_SCANCODE_0, shift, ')'},
        {SDLK_5, SDL_SCANCODE_5, caps, '5'},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, shift, '_'},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, shift, '|'},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, shift, '"'},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, shift, '?'},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, shift, '~'},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, '`'},
        {SDLK_EXCLAIM, SDL_SCANCODE_SLASH, shift, '!'},  // a layout's own '!' key stays '!'
        // Keypad: digits and '.' only with Num Lock, operators and Enter always.
        {SDLK_KP_8, SDL_SCANCODE_KP_8, 0, -1},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, num, '8'},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, num, '0'},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, num, '.'},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0, -1},
        {SDLK_UP, SDL_SCANCODE_KP_8, num, '8'},  // the physical key decides
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0, '/'},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 0, '*'},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0, '-'},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, num, '+'},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13},
        {SDLK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS, num, -1},
        // Alt and GUI chords type nothing.
        {SDLK_a, SDL_SCANCODE_A, KMOD_LALT, -1},
        {SDLK_a, SDL_SCANCODE_A, KMOD_RALT | shift, -1},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, -1},
        {SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_LGUI | num, -1},
        {SDLK_1, SDL_SCANCODE_1, KMOD_RGUI, -1},
        // Keys without a character.
        {SDLK_UP, SDL_SCANCODE_UP, 0, -1},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, num, -1},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, -1},
        {SDLK_F1, SDL_SCANCODE_F1, 0, -1},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, shift, -1},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, -1},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, -1},
        // The layout's own letters come through Unicode keycodes.
        {0xE9, SDL_SCANCODE_2, 0, 0x82},       // é
        {0xE9, SDL_SCANCODE_2, shift, 0x90},   // É
        {0xE9, SDL_SCANCODE_2, caps, 0x90},
        {0xE9, SDL_SCANCODE_2, caps | shift, 0x82},
        {0xFC, SDL_SCANCODE_LEFTBRACKET, caps, 0x9A},  // ü -> Ü
        {0xE8, SDL_SCANCODE_7, shift, 0x8A},   // è has no capital in CP437
        {0xF7, SDL_SCANCODE_7, shift, 0xF6},   // ÷ is not a letter
        {0xDF, SDL_SCANCODE_MINUS, 0, 0xE1},   // ß
        {0xE9, SDL_SCANCODE_2, ctrl, -1},
        {0xE9, SDL_SCANCODE_2, KMOD_LALT, -1},
        {0x20AC, SDL_SCANCODE_E, 0, -1},       // € is not in CP437
        {0x7F, SDL_SCANCODE_DELETE, 0, -1},
        {-5, SDL_SCANCODE_A, 0, -1},
        {INT32_MAX, SDL_SCANCODE_A, 0, -1},
    };
    for (const Press& p : rows)
        EXPECT_EQ(cp437_char_of(p.keycode, p.scancode, p.modifiers), p.typed)
            << "keycode " << p.keycode << " scancode " << p.scancode << " modifiers " << p.modifiers;

    // Out-of-range scancodes are not looked up.
    EXPECT_EQ(cp437_char_of(SDLK_b, -1, 0), 'b');
    // A keypad digit is decided by the scancode, so without a valid one this keycode types nothing
    // even with Num Lock on. The letter b above comes from its keycode and survives a bad
    // scancode.
    EXPECT_EQ(cp437_char_of(SDLK_KP_8, INT_MAX, KMOD_NUM), -1);
}

// Covers the upper half alone: ASCII such as A gives -1 here, as do control codes, the no-break
// space 0xA0 and values beyond Unicode.
TEST(Cp437FromUnicode, KnownCharacters) {
    const std::pair<char32_t, int> rows[] = {
        {U'Ç', 0x80}, {U'é', 0x82}, {U'É', 0x90}, {U'₧', 0x9E}, {U'ƒ', 0x9F}, {U'»', 0xAF},
        {U'░', 0xB0}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'▀', 0xDF}, {U'ß', 0xE1}, {U'µ', 0xE6},
        {U'∩', 0xEF}, {U'≡', 0xF0}, {U'■', 0xFE},
        {U'A', -1},   {0x7F, -1},   {0, -1},      {0x80, -1},   {0xA0, -1}, {U'€', -1},
        {0x10FFFF, -1}, {0xFFFFFFFF, -1},
    };
    for (const auto& [code_point, byte] : rows)
        EXPECT_EQ(cp437_from_unicode(code_point), byte) << "U+" << std::hex << unsigned{code_point};
}

// Shows that the mapping is one to one by combining three facts: results stay within 128 to 254,
// none repeats, and there are as many as the range holds.
TEST(Cp437FromUnicode, EachUpperByteHasExactlyOneCodePoint) {
    std::map<int, char32_t> code_point_of;
    // The 32-bit counter can pass 0xFFFF and end the loop; a 16-bit one would wrap to 0 and run
    // forever.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const int byte = cp437_from_unicode(c);
        if (byte == -1) continue;
        ASSERT_GE(byte, 128) << "U+" << std::hex << unsigned{c};
        ASSERT_LE(byte, 254) << "U+" << std::hex << unsigned{c};
        // emplace reports false when the byte is already present, which means two code points map
        // to it.
        ASSERT_TRUE(code_point_of.emplace(byte, c).second) << "byte " << byte << " given twice";
    }
    // The range 128 to 254 holds 254 - 128 + 1 = 127 bytes, so 127 distinct results leave no gap.
    // Byte 255, the no-break space, is not produced.
    EXPECT_EQ(code_point_of.size(), 127u);
}

}  // namespace
