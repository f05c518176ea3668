#include "platform/test_side/test_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/drawing/screen_target.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"

namespace {

constexpr int WIDTH = 8;
constexpr int HEIGHT = 6;
constexpr int A_CODE = 30;
constexpr std::uint32_t RED = 0xFF0000;

KeyInput key(KeyInput::Kind kind, int pc_code = 0, int character = -1) {
    return {.kind = kind, .key_id = pc_code, .pc_scancode = pc_code, .character = character};
}

// Paints screen line `line` in `colour` under the lock and marks lines first..last.
void paint_line(int line, std::uint32_t colour, int first, int last) {
    lock_screen();
    std::fill_n(image_row(locked_screen_image(), line), WIDTH, 0xFF000000 | colour);
    unlock_screen(first, last);
}

std::uint32_t shown_at(const test_side::Frame& frame, int x, int line) {
    return frame.pixels.at(static_cast<std::size_t>(line) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x));
}

std::string next_key() { return std::string(read_key().bytes()); }

// Each test opens its screen on the test side and leaves none open, nor the side chosen.
class TestSide : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "side_probe";
        char* argv[] = {name, nullptr};
        start_program(1, argv);
        test_side::use(true);
        ASSERT_TRUE(open_screen(WIDTH, HEIGHT, 32)) << screen_failure_reason();
    }
    void TearDown() override {
        close_screen();
        test_side::use(false);
    }
};

TEST_F(TestSide, IsChosenInPlaceOfTheBuiltInSideAndShowsTheScreenOnce) {
    EXPECT_EQ(screen_info().driver_name, "test");
    // The program's name, which Windows takes from the .exe rather than from argv.
    EXPECT_FALSE(program_title().empty());
    EXPECT_EQ(test_side::title(), program_title());
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    const test_side::Frame shown = test_side::frame();
    EXPECT_EQ(shown.width, WIDTH);
    EXPECT_EQ(shown.height, HEIGHT);
    EXPECT_EQ(shown.presents, 1u) << "the first cycle shows the whole screen, later ones have nothing new";
    ASSERT_EQ(shown.pixels.size(), std::size_t{WIDTH * HEIGHT});
    EXPECT_TRUE(std::all_of(shown.pixels.begin(), shown.pixels.end(), [](std::uint32_t pixel) { return pixel == 0; })) << "a screen opens black";
}

// Only marked lines reach the frame: a line painted but left unmarked is not shown.
TEST_F(TestSide, PresentsTheMarkedLinesOfEachUnlock) {
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    paint_line(2, RED, 2, 2);
    paint_line(3, RED, 4, 4);
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    const test_side::Frame shown = test_side::frame();
    EXPECT_EQ(shown_at(shown, 0, 2), RED);
    EXPECT_EQ(shown_at(shown, WIDTH - 1, 2), RED);
    EXPECT_EQ(shown_at(shown, 0, 3), 0u) << "painted, never marked";
    EXPECT_EQ(shown_at(shown, 0, 4), 0u) << "marked, never painted";
}

// Keys pushed go through the real cycle and the one key rule: a tap within one cycle is typed at
// once and held until the program has looked at it, and the close button types its key.
TEST_F(TestSide, KeysPushedReachTheProgramByTheRuleOfEverySide) {
    test_side::push_key(key(KeyInput::Kind::press, A_CODE, 'a'));
    test_side::push_key(key(KeyInput::Kind::release, A_CODE));
    test_side::push_key(key(KeyInput::Kind::close_button));
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    EXPECT_EQ(key_down(A_CODE), -1) << "the tap is held until the program has looked";
    EXPECT_EQ(typed_keys_waiting(), 2) << "counted without taking any";
    EXPECT_EQ(next_key(), "a");
    EXPECT_EQ(next_key(), "\xFFk");
    EXPECT_EQ(next_key(), "");
    EXPECT_EQ(typed_keys_waiting(), 0);
    // The look, then the end of the pass, lets the release apply at the next cycle.
    lock_screen();
    unlock_screen(0, 0);
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    EXPECT_EQ(key_down(A_CODE), 0);
}

// A key pushed down and left down is held from the next cycle on, pass after pass, as a window
// system's held key is, until its release is pushed.
TEST_F(TestSide, AKeyPushedDownStaysHeldUntilItsReleaseIsPushed) {
    test_side::push_key(key(KeyInput::Kind::press, A_CODE, 'a'));
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_EQ(key_down(A_CODE), -1) << "pass " << pass;
        lock_screen();
        unlock_screen(0, 0);
        ASSERT_TRUE(test_side::wait_for_cycles(2));
    }
    test_side::push_key(key(KeyInput::Kind::release, A_CODE));
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    EXPECT_EQ(key_down(A_CODE), 0);
}

// The presenting switch of the test hooks, seen in the frames: while off, cycles copy the lines
// but no frame is shown; the next present shows them.
TEST_F(TestSide, WhilePresentingIsOffNoFrameIsShown) {
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    set_presenting(false);
    paint_line(1, RED, 1, 1);
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    const test_side::Frame held_back = test_side::frame();
    set_presenting(true);
    EXPECT_EQ(held_back.presents, 1u);
    EXPECT_EQ(shown_at(held_back, 0, 1), 0u);
    paint_line(2, RED, 2, 2);
    ASSERT_TRUE(test_side::wait_for_cycles(2));
    const test_side::Frame shown = test_side::frame();
    EXPECT_EQ(shown.presents, 2u);
    EXPECT_EQ(shown_at(shown, 0, 1), RED) << "copied while presenting was off";
    EXPECT_EQ(shown_at(shown, 0, 2), RED);
}

TEST_F(TestSide, AWaitEndsWithTheScreen) {
    close_screen();
    EXPECT_FALSE(test_side::wait_for_cycles(1)) << "no screen is open on the side";
    EXPECT_EQ(test_side::frame().presents, 1u) << "the last frame outlives the close";
}

}  // namespace
