/*
 * Checks how a key event of the page becomes a KeyInput: its PC code, key id, character and kind.
 * The cases are tables of plain numbers passed straight to the conversion functions, so no window
 * is opened.
 */
#include "platform/web/keys.h"

#include <gtest/gtest.h>


#include "platform/keys/key_state.h"

namespace {

// KeyboardEvent.code usage ids the page sends.
constexpr int ARROW_UP = 82;
constexpr int NUMPAD_8 = 96;
constexpr int KEY_A = 4;
constexpr int ENTER = 40;
constexpr int NUMPAD_ENTER = 88;

// Grey keys and their keypad twins give one PC code, which the keyboard counts as one key.
TEST(WebKeys, UsageIdsGoThroughTheSetOneTable) {
    // The last four usages, 0, -5, 512 and 1 << 30, have no PC code and must give 0.
    const struct {
        int usage;
        int pc;
    } keys[] = {{KEY_A, 30}, {ENTER, 28}, {NUMPAD_ENTER, 28}, {ARROW_UP, 72}, {NUMPAD_8, 72}, {41, 1}, {44, 57},
                {74, 71}, {0, 0}, {-5, 0}, {512, 0}, {1 << 30, 0}};
    for (const auto& key : keys) {
        const KeyInput input = web_key_input(WEB_KEY_DOWN, key.usage, 0, 0, false);
        EXPECT_EQ(input.pc_scancode, key.pc) << "usage " << key.usage;
        // Holds for the rejected usages too: even -5 and 1 << 30 must give an id from 0 to 511.
        EXPECT_GE(input.key_id, 0);
        EXPECT_LT(input.key_id, 512);
    }
}

TEST(WebKeys, CharactersFromTheNamedKey) {
    // Ctrl turns a letter of either case into 1 to 26, so Z gives 26, but leaves Enter as it is;
    // -1 means nothing is typed, as for €, which code page 437 lacks.
    const struct {
        int code_point;
        int modifiers;
        int expected;
    } cases[] = {
        {'a', 0, 'a'},          {'A', WEB_SHIFT, 'A'}, {'a', WEB_CTRL, 1},        {'Z', WEB_CTRL | WEB_SHIFT, 26},
        {'1', WEB_CTRL, -1},    {'a', WEB_ALT, -1},    {'a', WEB_META, -1},       {'\r', WEB_CTRL, '\r'},
        {27, 0, 27},            {' ', 0, ' '},         {U'é', 0, 0x82},           {U'€', 0, -1},
        {0, 0, -1},             {-1, 0, -1},           {0x110000, 0, -1},         {127, 0, -1},
        {31, 0, -1},            {'~', 0, '~'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437_char_of_web_key(c.code_point, c.modifiers), c.expected) << "code point " << c.code_point << ", modifiers " << c.modifiers;
    }
    EXPECT_EQ(web_key_input(WEB_KEY_UP, KEY_A, 'a', 0, false).character, -1) << "a release types nothing";
    EXPECT_EQ(web_key_input(WEB_FOCUS_CHANGE, KEY_A, 'a', 0, false).kind, KeyInput::Kind::release_all);
}

}  // namespace
