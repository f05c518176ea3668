// The key state that the window cycle feeds: held keys by PC set-1 code, a grey key and its
// keypad twin as one, release on a change of activation, and the typed-key queue of the 15
// newest keys. The expected codes and bytes are those the keyboard's contract gives.

#include "platform/keys/key_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

KeyInput press(int key_id, int code, int character = -1, bool repeat = false) {
    KeyInput input;
    input.key_id = key_id;
    input.pc_scancode = code;
    input.character = character;
    input.repeat = repeat;
    return input;
}
KeyInput release(int key_id, int code) {
    KeyInput input = press(key_id, code);
    input.kind = KeyInput::Kind::release;
    return input;
}
KeyInput event(KeyInput::Kind kind) {
    KeyInput input;
    input.kind = kind;
    return input;
}
// An event in both of its parts at once, typed and held.
void keyboard_apply(const KeyInput& input) {
    keyboard_type(input);
    keyboard_hold(input);
}

// Two physical keys that both give Left (75): the grey arrow and keypad 4.
constexpr int GREY_LEFT = 80;
constexpr int KEYPAD_4 = 92;
constexpr int A_KEY = 4;

std::vector<std::string> typed_keys() {
    std::vector<std::string> keys;
    for (std::string key; take_typed_key(key);) keys.push_back(key);
    return keys;
}

TEST(KeyState, HeldCodesAndTypedKeysForEachSequence) {
    const struct {
        const char* what;
        std::vector<KeyInput> inputs;
        std::vector<int> held;  // the codes held afterwards
        std::vector<std::string> typed;
    } cases[] = {
        {"a character key: held, typed as its character", {press(A_KEY, 30, 'a')}, {30}, {"a"}},
        {"a key without a character: 255 and its code", {press(GREY_LEFT, 75)}, {75}, {"\xFF" "K"}},
        {"pressed and released between two samples: typed, not held", {press(A_KEY, 30, 'a'), release(A_KEY, 30)}, {}, {"a"}},
        {"grey key and keypad twin: one key, held while either is down",
         {press(GREY_LEFT, 75), press(KEYPAD_4, 75), release(GREY_LEFT, 75)}, {75}, {"\xFF" "K", "\xFF" "K"}},
        {"both twins up: released", {press(GREY_LEFT, 75), press(KEYPAD_4, 75), release(KEYPAD_4, 75), release(GREY_LEFT, 75)}, {}, {"\xFF" "K", "\xFF" "K"}},
        {"auto-repeat types the held key again", {press(A_KEY, 30, 'a'), press(A_KEY, 30, 'a', true)}, {30}, {"a", "a"}},
        {"a change of activation releases every key", {press(A_KEY, 30, 'a'), press(GREY_LEFT, 75), event(KeyInput::Kind::release_all)}, {}, {"a", "\xFF" "K"}},
        {"a release after the change of activation changes nothing",
         {press(A_KEY, 30), event(KeyInput::Kind::release_all), release(A_KEY, 30), press(GREY_LEFT, 75)}, {75}, {"\xFF\x1E", "\xFF" "K"}},
        {"the close button types 255 and k", {event(KeyInput::Kind::close_button)}, {}, {"\xFF" "k"}},
        {"Enter and Space type 13 and 32", {press(40, 28, 13), press(44, 57, 32)}, {28, 57}, {"\r", " "}},
        {"a key without a PC code or character: nothing", {press(200, 0)}, {}, {}},
        {"codes and key numbers out of range: nothing held", {press(-1, 30), press(512, 30), press(7, 128), press(8, -3)}, {}, {"\xFF\x1E", "\xFF\x1E"}},
        {"a release of a key never pressed: nothing", {release(A_KEY, 30)}, {}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        keyboard_reset();
        for (const KeyInput& input : each.inputs) keyboard_apply(input);
        std::vector<int> held;
        for (int code = 0; code < 128; ++code) {
            if (key_code_held(code)) held.push_back(code);
        }
        EXPECT_EQ(held, each.held);
        EXPECT_EQ(held_key_codes(), static_cast<int>(each.held.size()));
        EXPECT_EQ(typed_key_count(), static_cast<int>(each.typed.size()));
        EXPECT_EQ(typed_keys(), each.typed);
    }
    keyboard_reset();
}

TEST(KeyState, TheQueueKeepsTheFifteenNewestKeys) {
    keyboard_reset();
    for (int i = 0; i < 20; ++i) keyboard_apply(press(A_KEY, 30, 'a' + i));
    std::vector<std::string> expected;
    for (int i = 5; i < 20; ++i) expected.push_back(std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(typed_keys(), expected);
    keyboard_reset();
    EXPECT_FALSE(key_code_held(30)) << "a reset forgets the held keys too";
}

// A press stays unseen until the program asks for the key or has finished two passes; a change
// of activation forgets it, and a release does not make it seen.
TEST(KeyState, APressIsUnseenUntilTheProgramLooksOrTwoPassesEnd) {
    const struct {
        const char* what;
        std::vector<const char*> steps;  // "press", "release", "look", "pass", "release all"
        bool unseen;
    } cases[] = {
        {"nothing pressed", {}, false},
        {"pressed", {"press"}, true},
        {"pressed and released", {"press", "release"}, true},
        {"pressed and looked at", {"press", "look"}, false},
        {"pressed, one pass", {"press", "pass"}, true},
        {"pressed, two passes", {"press", "pass", "pass"}, false},
        {"looked at, then pressed again", {"press", "look", "release", "press"}, true},
        {"pressed, then a change of activation", {"press", "release all"}, false},
    };
    for (const auto& each : cases) {
        keyboard_reset();
        for (const std::string step : each.steps) {
            if (step == "press") keyboard_apply(press(A_KEY, 30, 'a'));
            if (step == "release") keyboard_apply(release(A_KEY, 30));
            if (step == "look") note_key_looked_at(30);
            if (step == "pass") note_program_pass();
            if (step == "release all") keyboard_apply(event(KeyInput::Kind::release_all));
        }
        EXPECT_EQ(key_press_unseen(30), each.unseen) << each.what;
        EXPECT_FALSE(key_press_unseen(75)) << each.what << ": another key";
    }
    keyboard_reset();
}

// A cycle applies each key's press, and keeps its release, with that key's later events, while
// the program has not looked at the press; other keys' events go on, and a change of activation
// takes everything with it.
TEST(KeyState, ACycleKeepsTheReleaseOfAKeyWhosePressTheProgramHasNotSeen) {
    // Window-system key ids and the PC codes they give: a grey key and its keypad twin share one.
    constexpr int ENTER = 40;
    constexpr int KEY_A = 4;
    constexpr int ARROW_UP = 82;
    constexpr int NUMPAD_8 = 96;
    constexpr int ENTER_CODE = 28;
    const auto code_of = [](int id) { return id == ENTER ? ENTER_CODE : id == KEY_A ? 30 : id == ARROW_UP || id == NUMPAD_8 ? 72 : 0; };
    const auto down = [&](int id) { return press(id, code_of(id)); };
    const auto up = [&](int id) { return release(id, code_of(id)); };
    const KeyInput focus = event(KeyInput::Kind::release_all);
    const KeyInput repeat = press(ENTER, ENTER_CODE, '\r', true);
    const struct {
        const char* what;
        std::vector<KeyInput> inputs;
        std::vector<int> unseen;  // PC codes whose earlier press the program has not seen
        std::vector<std::size_t> applied;  // indices into inputs, in order
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"a press", {down(ENTER)}, {}, {0}},
        {"a tap", {down(ENTER), up(ENTER)}, {}, {0}},
        {"two taps", {down(ENTER), up(ENTER), down(ENTER), up(ENTER)}, {}, {0}},
        {"a tap inside a press", {down(KEY_A), down(ENTER), up(ENTER), up(KEY_A)}, {}, {0, 1}},
        {"a release of a key pressed and seen before, then a press", {up(ENTER), down(ENTER)}, {}, {0, 1}},
        {"a release of a key pressed before but not yet seen, and another key's press",
         {up(ENTER), down(ENTER), down(KEY_A)}, {ENTER_CODE}, {2}},
        {"a press, its repeat and its release", {down(ENTER), repeat, up(ENTER)}, {}, {0, 1}},
        {"a press and the release of another key", {down(KEY_A), up(ENTER)}, {}, {0, 1}},
        {"a tap, then another key's tap", {down(ENTER), up(ENTER), down(KEY_A)}, {}, {0, 2}},
        {"a grey key pressed and its keypad twin released", {down(ARROW_UP), up(NUMPAD_8)}, {}, {0, 1}},
        {"a key without a PC code, tapped", {down(0), up(0)}, {}, {0, 1}},
        {"a tap and a focus change", {down(ENTER), up(ENTER), focus}, {}, {0, 1, 2}},
        {"an unseen release and a focus change", {up(ENTER), focus}, {ENTER_CODE}, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<KeyInput> inputs = c.inputs;
        const auto unseen = [&](int code) { return std::find(c.unseen.begin(), c.unseen.end(), code) != c.unseen.end(); };
        const std::vector<KeyInput> taken = take_inputs_for_one_cycle(inputs, unseen);
        ASSERT_EQ(taken.size(), c.applied.size()) << c.what;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const KeyInput& expected = c.inputs[c.applied[i]];
            EXPECT_TRUE(taken[i].kind == expected.kind && taken[i].key_id == expected.key_id && taken[i].repeat == expected.repeat)
                << c.what << ": event " << i;
        }
        EXPECT_EQ(inputs.size() + taken.size(), c.inputs.size()) << c.what << ": every event kept or taken";
    }
}

}  // namespace
