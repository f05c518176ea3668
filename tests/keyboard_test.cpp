/*
 * Drives the keyboard through simulated SDL events and checks its two views: key_down, which tells
 * whether a PC scancode is held, and read_key, which takes typed keys from a queue. Tests that
 * push raw events call sync_with_window before they look at the result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "testing/sdl_events.h"

namespace {

// Copies the bytes while the returned key is still alive; an empty queue gives an empty string.
std::string next_key() { return std::string(read_key().bytes()); }

class KeyboardTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(open_screen(640, 480, 32)) << screen_failure_reason(); }
    void TearDown() override { close_screen(); }
};

TEST(KeyboardWithoutScreen, NothingIsHeldOrTyped) {
    EXPECT_EQ(key_down(1), 0);
    EXPECT_TRUE(read_key().empty());
}

// Held reads as -1 and not held as 0.
TEST_F(KeyboardTest, HeldKeysBySetOneScancode) {
    EXPECT_EQ(key_down(30), 0);
    hold_key(SDL_SCANCODE_A, SDLK_a);
    EXPECT_EQ(key_down(30), -1);
    EXPECT_EQ(key_down(44), 0);
    for (int outside : {-1, 128, 255, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(key_down(outside), 0) << outside;
    release_key(SDL_SCANCODE_A, SDLK_a);
    EXPECT_EQ(key_down(30), 0);
}

// Both keys have code 72, so one held flag per code would not do: after two presses and one
// release the code must still read as held.
TEST_F(KeyboardTest, GreyCursorKeyAndKeypadTwinAreOneKey) {
    hold_key(SDL_SCANCODE_UP, SDLK_UP);
    hold_key(SDL_SCANCODE_KP_8, SDLK_KP_8);
    release_key(SDL_SCANCODE_UP, SDLK_UP);
    EXPECT_EQ(key_down(72), -1) << "still held through the keypad twin";
    release_key(SDL_SCANCODE_KP_8, SDLK_KP_8);
    EXPECT_EQ(key_down(72), 0);
    // A release without a press, and a second press of a held key, change nothing.
    release_key(SDL_SCANCODE_KP_8, SDLK_KP_8);
    // If the repeated press counted twice, the single release below would leave code 71 held.
    hold_key(SDL_SCANCODE_HOME, SDLK_HOME);
    hold_key(SDL_SCANCODE_HOME, SDLK_HOME);
    release_key(SDL_SCANCODE_HOME, SDLK_HOME);
    // The release waits until the program has looked at the press.
    EXPECT_EQ(key_down(71), -1);
    sync_with_window();
    EXPECT_EQ(key_down(71), 0);
}

TEST_F(KeyboardTest, ActivationChangesReleaseEveryKey) {
    for (SDL_WindowEventID change : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        hold_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
        // Escape gets no release of its own, so its 0 below must come from the activation change.
        hold_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
        push_window_event(change);
        sync_with_window();
        EXPECT_EQ(key_down(75), 0);
        EXPECT_EQ(key_down(1), 0);
        // The key's own release, arriving later, must not unbalance the table.
        release_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
        // Had the late release taken a count below zero, this press would bring it back to 0 and
        // the key would read as up.
        hold_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
        EXPECT_EQ(key_down(75), -1);
        release_key(SDL_SCANCODE_LEFT, SDLK_LEFT);
        EXPECT_EQ(key_down(75), 0);
    }
}

TEST_F(KeyboardTest, TypedKeysQueueAsCharactersOrScancodes) {
    push_key(SDL_SCANCODE_A, SDLK_a, true);
    push_key(SDL_SCANCODE_A, SDLK_a, true, true);  // auto-repeat types it again
    push_key(SDL_SCANCODE_A, SDLK_a, false);
    push_key(SDL_SCANCODE_A, SDLK_a, true, false, KMOD_LSHIFT);
    push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    push_key(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
    push_key(SDL_SCANCODE_UP, SDLK_UP, true);
    push_key(SDL_SCANCODE_F1, SDLK_F1, true);
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    sync_with_window();
    // Keys without a character give 0xFF and their PC scancode: 0x48 is 72 for Up, 0x3B is 59 for
    // F1. Closing the window queues 0xFF and k.
    const std::string expected[] = {"a", "a", "A", "\r", " ", "\xFF\x48", "\xFF\x3B", "\xFF" "k"};
    for (const std::string& key : expected) EXPECT_EQ(next_key(), key);
    EXPECT_EQ(next_key(), "");
    // A second read shows that reading an empty queue leaves it empty.
    EXPECT_EQ(next_key(), "");
}

TEST_F(KeyboardTest, QueueKeepsTheFifteenNewest) {
    for (int i = 0; i < 20; ++i) {
        const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
        push_key(scancode, SDLK_a + i, true);
        push_key(scancode, SDLK_a + i, false);
    }
    sync_with_window();
    // Of the twenty letters a to t the five oldest are dropped, so reading starts at index 5,
    // which is f.
    for (int i = 5; i < 20; ++i) EXPECT_EQ(next_key(), std::string(1, static_cast<char>('a' + i)));
    EXPECT_EQ(next_key(), "");
}

}  // namespace
