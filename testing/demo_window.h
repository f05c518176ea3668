#pragma once
// What the tests of a built demo in a real X window share: the session, the demo's process and
// its window, keys sent to it as a real keyboard's, and the frames it shows, each failure with
// the session's report of the demo's windows.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/x11_session.h"

class DemoWindowTest : public testing::Test {
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;
    static constexpr int OVERLAY_BOTTOM = 80;

protected:
    // Runs one xdotool step, such as {"keydown", "Right"}: XTEST events, as a real keyboard.
    void keys(const std::vector<std::string>& step) {
        ASSERT_TRUE(x_.xdotool(step)) << "xdotool failed: " << x_.report(demo_);
    }

    // Waits until the window shows `expected` (0x00RRGGBB, row after row) below the overlay.
    void expect_scene(const std::vector<std::uint32_t>& expected, const char* what) {
        EXPECT_EQ(x_.wait_until_shown(window_, expected, WIDTH, HEIGHT, std::chrono::seconds(30), OVERLAY_BOTTOM), 0)
            << "pixels below the overlay that differ from " << what << "; " << x_.report(demo_);
    }

    X11Session x_;
    pid_t demo_ = -1;
    unsigned long window_ = 0;
};
