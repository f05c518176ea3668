// The built demo in a real X window, driven by XTEST key events, checked against a frame
// computed here independently of the demo's own code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "testing/demo_scene.h"
#include "testing/demo_window.h"
#include "testing/x11_session.h"

namespace {

class DemoInX11 : public DemoWindowTest {
protected:
    void SetUp() override {
        background_ = read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp");
        ASSERT_EQ(background_.size(), static_cast<std::size_t>(DEMO_WIDTH * DEMO_HEIGHT)) << "the build makes ow.bmp";
        ASSERT_TRUE(x_.started()) << "Xvfb did not start";
        demo_ = x_.start_program(LIGHTDEMO_BINARY_DIR "/demo/lightdemo", LIGHTDEMO_BINARY_DIR);
        ASSERT_GT(demo_, 0);
        window_ = x_.wait_for_program_window(demo_, std::chrono::seconds(60));
        ASSERT_NE(window_, 0u) << "the demo's window did not settle: " << x_.report(demo_);
        ASSERT_TRUE(x_.focus(window_)) << x_.report(demo_);
    }

    // The window found at the start is the one still shown; Escape then ends the demo.
    void end_with_escape() {
        EXPECT_EQ(x_.program_windows(demo_), std::vector<unsigned long>{window_}) << x_.report(demo_);
        EXPECT_EQ(x_.hold_key_until_exit(demo_, "Escape", std::chrono::seconds(30)), 0) << x_.report(demo_);
    }

    std::vector<std::uint32_t> background_;
};

TEST_F(DemoInX11, LitSceneKeysAndExit) {
    const std::vector<std::uint32_t> green_at_home = lit_scene(background_, 0x00FF00);
    const std::vector<std::uint32_t> no_user_light = lit_scene(background_, std::nullopt);
    expect_scene(lit_scene(background_, 0xFF0000), "the start-up frame, the user light red");

    // Enter once: the user light turns from red to green.
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(green_at_home, "the green user light");

    // Right held moves it off the screen; Home held with it brings it back for every pass.
    keys({"keydown", "Right"});
    expect_scene(no_user_light, "the frame with the user light moved away");
    keys({"keydown", "Home"});
    expect_scene(green_at_home, "the user light back home");
    keys({"keyup", "Right", "sleep", "0.2", "keyup", "Home"});
    expect_scene(green_at_home, "the user light home after both keys");

    // Space switches it off, and Space again on.
    keys({"keydown", "space", "sleep", "0.2", "keyup", "space"});
    expect_scene(no_user_light, "the frame with the user light off");
    keys({"keydown", "space", "sleep", "0.2", "keyup", "space"});
    expect_scene(green_at_home, "the user light switched on again");

    end_with_escape();
}

// While Space is held the demo draws nothing; a window put over it and taken away must not
// leave its pixels behind.
TEST_F(DemoInX11, AWindowPutOverItAndTakenAwayLeavesTheFrameAsItWas) {
    expect_scene(lit_scene(background_, 0xFF0000), "the start-up frame");
    keys({"keydown", "space"});
    // The frame-rate line changes every second while passes run, so a window that shows the
    // same pixels for 1.2 s belongs to a demo that waits for the release.
    EXPECT_EQ(x_.shows_again_after_cover(window_, DEMO_WIDTH, DEMO_HEIGHT, std::chrono::milliseconds(1200), std::chrono::seconds(60)), 0)
        << "pixels that differ from the frame shown before the cover (-1: the demo went on drawing with Space held); "
        << x_.report(demo_);

    keys({"keyup", "space"});
    expect_scene(lit_scene(background_, std::nullopt), "the frame with the user light off");
    end_with_escape();
}

}  // namespace
