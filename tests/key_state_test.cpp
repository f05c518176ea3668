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
    return {.key_id = key_id, .pc_scancode = code, .character = character, .repeat = repeat};
}
KeyInput release(int key_id, int code) { return {.kind = KeyInput::Kind::release, .key_id = key_id, .pc_scancode = code}; }
KeyInput event(KeyInput::Kind kind) { return {.kind = kind}; }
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

// Each case is a script of steps, as the window cycle and the program make them:
//   +KEY / -KEY   the window system's press or release of KEY, pending until the next cycle
//   cycle         a window cycle applies what it may of the pending events
//   look KEY      the program asks for KEY (key_down)
//   read          the program reads the typed keys (read_key), as it does while it waits
//   pass          the program finishes a pass
//   KEY? / !KEY?  the check that KEY's PC code is held, or is not
//   focus         a change of activation, pending until the next cycle
// Keys: Enter, A, Space, Right, Up (grey) and Kp8 (its keypad twin, the same PC code).
struct ScriptKey {
    const char* name;
    int key_id;
    int code;
};
constexpr ScriptKey SCRIPT_KEYS[] = {{"Enter", 40, 28}, {"A", 4, 30}, {"Space", 44, 57}, {"Right", 79, 77}, {"Up", 82, 72}, {"Kp8", 96, 72}};

const ScriptKey& script_key(const std::string& name) {
    for (const ScriptKey& key : SCRIPT_KEYS) {
        if (name == key.name) return key;
    }
    ADD_FAILURE() << "no key " << name;
    return SCRIPT_KEYS[0];
}

void run_key_script(const char* what, const std::string& script) {
    SCOPED_TRACE(testing::Message() << what << ": " << script);
    keyboard_reset();
    note_program_pass();
    std::vector<KeyInput> pending;
    std::size_t at = 0;
    while (at < script.size()) {
        const std::size_t bar = std::min(script.find(" | ", at), script.size());
        const std::string step = script.substr(at, bar - at);
        at = bar + 3;
        const std::string argument = step.find(' ') == std::string::npos ? "" : step.substr(step.find(' ') + 1);
        if (step == "cycle") {
            apply_inputs_for_one_cycle(pending);
        } else if (step == "read") {
            note_typed_keys_read();
        } else if (step == "pass") {
            note_program_pass();
        } else if (step == "focus") {
            pending.push_back(event(KeyInput::Kind::release_all));
        } else if (step.rfind("look ", 0) == 0) {
            note_key_looked_at(script_key(argument).code);
        } else if (step[0] == '+' || step[0] == '-') {
            const ScriptKey& key = script_key(step.substr(1));
            pending.push_back(step[0] == '+' ? press(key.key_id, key.code) : release(key.key_id, key.code));
        } else if (step.back() == '?') {
            const bool held = step[0] != '!';
            const ScriptKey& key = script_key(step.substr(held ? 0 : 1, step.size() - (held ? 1 : 2)));
            EXPECT_EQ(key_code_held(key.code), held) << "at step " << at / 3 << " (" << step << ")";
        } else {
            ADD_FAILURE() << "unknown step " << step;
        }
    }
    keyboard_reset();
}

// In ordinary passes a release waits until the program has seen its key's press, with that key's
// later events; other keys' events go on, and a change of activation takes everything with it.
TEST(KeyState, InOrdinaryPassesATapIsHeldUntilTheProgramLooks) {
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"a press", "+Enter | cycle | Enter?"},
        {"a tap within one cycle", "+Enter | -Enter | cycle | Enter? | cycle | Enter? | look Enter | cycle | !Enter?"},
        {"a tap over two cycles", "+Enter | cycle | -Enter | cycle | Enter? | look Enter | cycle | !Enter?"},
        {"two passes see a press", "+Enter | -Enter | cycle | pass | cycle | Enter? | pass | cycle | !Enter?"},
        {"two taps in one cycle are two presses",
         "+Enter | -Enter | +Enter | -Enter | cycle | Enter? | look Enter | cycle | Enter? | look Enter | cycle | !Enter?"},
        {"a tap inside another key's press", "+A | +Enter | -Enter | -A | cycle | A? | Enter? | look A | cycle | !A? | Enter?"},
        {"the release of a seen key, then its press", "+Enter | cycle | look Enter | -Enter | +Enter | cycle | Enter?"},
        {"an unseen release does not hold back another key", "+Enter | cycle | -Enter | +A | -A | cycle | Enter? | A?"},
        {"a grey key pressed and its keypad twin released", "+Up | -Kp8 | cycle | Up?"},
        {"a tap and a change of activation", "+Enter | -Enter | focus | cycle | !Enter?"},
        {"an unseen release and a change of activation", "+Enter | cycle | -Enter | focus | cycle | !Enter? | +A | cycle | A?"},
    };
    for (const auto& each : cases) run_key_script(each.what, each.script);
}

// While the program waits for a key's release (it asked for Space, found it held and read the
// typed keys), a key pressed in the wait is released as it comes up, so that nothing tapped in
// the wait acts after it; a key held across its end is an ordinary held key.
TEST(KeyState, NothingTappedWhileTheProgramWaitsIsHeldAfterTheWait) {
    const char* const wait_for_space = "+Space | cycle | look Space | read";
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"a tap within one cycle", std::string(wait_for_space) + " | +Right | -Right | cycle | !Right? | -Space | cycle | look Space | !Space?"},
        {"a tap over two cycles", std::string(wait_for_space) + " | +Right | cycle | Right? | -Right | cycle | !Right?"},
        {"a tap in the cycle that ends the wait", std::string(wait_for_space) + " | +Enter | -Enter | -Space | cycle | !Enter? | !Space?"},
        {"Space tapped while Enter is held", "+Enter | cycle | look Enter | read | +Space | -Space | cycle | !Space?"},
        {"a key held across the end of the wait stays held until seen",
         std::string(wait_for_space) + " | +Right | cycle | -Space | cycle | -Right | cycle | Right? | look Right | cycle | !Right?"},
        {"a press from before the wait keeps its release waiting",
         "+Enter | +Space | cycle | look Space | read | -Enter | cycle | Enter? | -Space | cycle | look Space | look Enter | cycle | !Enter?"},
        {"the release that ends the wait is seen before the next press",
         std::string(wait_for_space) + " | -Space | +Space | cycle | look Space | !Space? | cycle | Space?"},
        {"a change of activation ends the wait", std::string(wait_for_space) + " | +Right | focus | cycle | !Space? | !Right? | +A | -A | cycle | A?"},
        {"a wait ended by the program's next pass", std::string(wait_for_space) + " | pass | +A | -A | cycle | A?"},
        {"no wait: the key the program asked for was up", "look Space | read | +A | -A | cycle | A?"},
        {"no wait: the program asked for another key since", "+Space | cycle | look Space | look A | read | +Right | -Right | cycle | Right?"},
    };
    for (const auto& each : cases) run_key_script(each.what, each.script);
}

}  // namespace
