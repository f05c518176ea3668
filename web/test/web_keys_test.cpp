/*
 * Checks how a page's keyboard events become KeyInput values, and which queued values one cycle
 * may apply. The first two tests feed single events and characters through tables of expected
 * results. The last builds whole queues with the same web_key_input, so a mistake in the
 * translation can show up there as well.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/keys/key_feed.h"

namespace {

// KeyboardEvent.code usage ids the page sends.
constexpr int ARROW_UP = 82;
constexpr int NUMPAD_8 = 96;
constexpr int KEY_A = 4;
constexpr int ENTER = 40;
constexpr int NUMPAD_ENTER = 88;

// Grey keys and their keypad twins give one PC code, which the keyboard counts as one key.
TEST(WebKeys, UsageIdsGoThroughTheSetOneTable) {
    // Ids with no key, such as 0, a negative number, or 512 and above, must give code 0.
    const struct {
        int usage;
        int pc;
    } keys[] = {{KEY_A, 30}, {ENTER, 28}, {NUMPAD_ENTER, 28}, {ARROW_UP, 72}, {NUMPAD_8, 72}, {41, 1}, {44, 57},
                {74, 71}, {0, 0}, {-5, 0}, {512, 0}, {1 << 30, 0}};
    for (const auto& key : keys) {
        const KeyInput input = web_key_input(WEB_KEY_DOWN, key.usage, 0, 0, false);
        EXPECT_EQ(input.pc_scancode, key.pc) << "usage " << key.usage;
        // The key id must stay within 0..511 even for usages such as -5 and 1 << 30.
        EXPECT_GE(input.key_id, 0);
        EXPECT_LT(input.key_id, 512);
    }
}

// A result of -1 means no character. Ctrl turns a letter of either case into its place in the
// alphabet, so 'Z' gives 26, but leaves Enter as '\r' and gives nothing for a digit.
TEST(WebKeys, CharactersFromTheNamedKey) {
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
    // Both calls pass 'a' on purpose: the event's kind decides the result, whatever key and
    // character come with it.
    EXPECT_EQ(web_key_input(WEB_KEY_UP, KEY_A, 'a', 0, false).character, -1) << "a release types nothing";
    EXPECT_EQ(web_key_input(WEB_FOCUS_CHANGE, KEY_A, 'a', 0, false).kind, KeyInput::Kind::release_all);
}

// A cycle applies each key's press, and keeps its release, with that key's later events, while
// the program has not looked at the press; other keys' events go on, and a change of activation
// takes everything with it.
TEST(WebKeys, ACycleKeepsTheReleaseOfAKeyWhosePressTheProgramHasNotSeen) {
    const auto down = [](int usage) { return web_key_input(WEB_KEY_DOWN, usage, 0, 0, false); };
    const auto up = [](int usage) { return web_key_input(WEB_KEY_UP, usage, 0, 0, false); };
    const KeyInput focus = web_key_input(WEB_FOCUS_CHANGE, 0, 0, 0, false);
    const KeyInput repeat = web_key_input(WEB_KEY_DOWN, ENTER, '\r', 0, true);
    constexpr int ENTER_CODE = 28;
    // Once a release is held back, later events of that key wait too, which keeps their order: of
    // two taps only event 0 is applied. Another key's press still passes, hence {0, 2}. The twin
    // case shows that sharing PC code 72 is not enough to hold a release.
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
        {"a key the page does not know, tapped", {down(0), up(0)}, {}, {0, 1}},
        {"a tap and a focus change", {down(ENTER), up(ENTER), focus}, {}, {0, 1, 2}},
        {"an unseen release and a focus change", {up(ENTER), focus}, {ENTER_CODE}, {0, 1}},
    };
    for (const auto& c : cases) {
        // The call removes what it takes from this copy, while c.inputs stays whole for the index
        // lookups and the count below.
        std::vector<KeyInput> inputs = c.inputs;
        const auto unseen = [&](int code) { return std::find(c.unseen.begin(), c.unseen.end(), code) != c.unseen.end(); };
        const std::vector<KeyInput> taken = take_inputs_for_one_cycle(inputs, unseen);
        // Must stop the test on a mismatch, since the loop uses positions in taken to index
        // c.applied.
        ASSERT_EQ(taken.size(), c.applied.size()) << c.what;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const KeyInput& expected = c.inputs[c.applied[i]];
            EXPECT_TRUE(taken[i].kind == expected.kind && taken[i].key_id == expected.key_id && taken[i].repeat == expected.repeat)
                << c.what << ": event " << i;
        }
        // For two taps, three events left and one taken make the original four.
        EXPECT_EQ(inputs.size() + taken.size(), c.inputs.size()) << c.what << ": every event kept or taken";
    }
}

}  // namespace
