// The real demo, start-up to exit, run headless on the test side with keys entering through its
// window cycle.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "demo/controls.h"
#include "demo/overlay.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"
#include "platform/test_side/test_side.h"
#include "testing/demo_run.h"
#include "testing/scene_model.h"
#include "testing/side_keys.h"
#include "testing/temp_folder.h"

namespace {

using Key = SideKey;
using side_keys::ENTER;
using side_keys::ESCAPE;
using side_keys::SPACE;

// Waits until the side has taken in every key pushed so far.
void sync_with_window() { ASSERT_TRUE(test_side::wait_for_cycles(2)); }

void hold(Key key) {
    push_side_key(key, true);
    sync_with_window();
}
void release(Key key) {
    push_side_key(key, false);
    sync_with_window();
}

std::vector<std::uint32_t> without_alpha(std::vector<std::uint32_t> pixels) {
    for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFF;
    return pixels;
}

// Compares the demo's frames with the scene model's. The model is made at the first frame, once
// the demo has opened the screen that its Lights need.
class ModelFrames {
public:
    // Pixels of `frame` that differ from the model's frame for `user` and the frame-rate figure
    // `fps`, the figure's digits compared only when asked.
    int differing(const Image& frame, const UserLightSettings& user, std::uint32_t fps = 0, bool compare_fps_digits = false) {
        if (!model_) model_ = std::make_unique<SceneModel>();
        return differing_pixels(pixels_of(frame), model_->frame(user, overlay_texts(user, fps)), compare_fps_digits);
    }

private:
    std::unique_ptr<SceneModel> model_;
};

TEST(Demo, EscapeHeldFromTheStartDrawsOneFrameThatReachesTheWindow) {
    DemoRun demo;
    demo.after_open = [] { hold(ESCAPE); };
    EXPECT_EQ(demo.run(), 0);
    EXPECT_EQ(demo.passes, 1);
    const test_side::Frame shown = test_side::frame();
    ASSERT_EQ(shown.pixels.size(), 800u * 600u);
    EXPECT_EQ(shown.pixels, without_alpha(demo.last_frame));
}

// A tap of Escape after a pass has drawn, pressed and released within one window cycle, is held
// until the program has looked at it: the check at the end of that pass sees it and ends the
// demo. (Held for pass 3, should the tap be lost.)
TEST(Demo, EscapeTappedWithinOneCycleEndsThePass) {
    DemoRun demo;
    demo.after_pass = [](int pass, const Image&) {
        if (pass == 1) {
            push_side_key(ESCAPE, true);
            push_side_key(ESCAPE, false);
            sync_with_window();
        }
        if (pass == 3) hold(ESCAPE);
    };
    EXPECT_EQ(demo.run(), 0);
    EXPECT_EQ(demo.passes, 1);
}

TEST(Demo, WithoutThePictureTheBackgroundIsMagenta) {
    const TempFolder empty("lightdemo-empty-");
    const WorkingDirectoryScope inside(empty.path());

    DemoRun demo;
    ModelFrames model;
    int differing = -1;
    demo.after_open = [] { hold(ESCAPE); };
    demo.after_pass = [&](int, const Image& frame) { differing = model.differing(frame, UserLightSettings{}); };
    EXPECT_EQ(demo.run(), 0);
    // Far from both glows and below the overlay the picture shows unlit.
    for (int y : {599, 590}) EXPECT_EQ(demo.last_frame[static_cast<std::size_t>(y) * 800], MASK_COLOUR);
    EXPECT_EQ(demo.last_frame[799], MASK_COLOUR);
    EXPECT_EQ(differing, 0) << "lights and overlay as usual";
}

// One key held from the start; after each pass the frame must show the user light and the
// overlay as the row expects for that pass.
struct HeldKeyCase {
    const char* name;
    Key key;
    int passes;
    std::function<UserLightSettings(int pass)> expected;
};

void run_held_key_case(const HeldKeyCase& row) {
    DemoRun demo;
    ModelFrames model;
    demo.after_open = [&] { hold(row.key); };
    demo.after_pass = [&](int pass, const Image& frame) {
        EXPECT_EQ(model.differing(frame, row.expected(pass)), 0) << row.name << ", pass " << pass;
        if (pass == row.passes) hold(ESCAPE);
    };
    EXPECT_EQ(demo.run(), 0) << row.name;
    EXPECT_EQ(demo.passes, row.passes) << row.name;
}

double sum_of_steps(double start, double step, int count) {
    for (int i = 0; i < count; ++i) start += step;
    return start;
}

TEST(Demo, HeldKeysChangeTheUserLightOncePerPass) {
    const HeldKeyCase rows[] = {
        {"Page Down to 5, then the wrapped request is refused", side_keys::PAGE_DOWN, 27,
         [](int pass) {
             UserLightSettings user;
             user.intensity = pass <= 25 ? 255 - 10 * pass : 5;
             return user;
         }},
        {"Page Up to 505, then 515 is refused", side_keys::PAGE_UP, 27,
         [](int pass) {
             UserLightSettings user;
             user.intensity = pass <= 25 ? 255 + 10 * pass : 505;
             return user;
         }},
        {"Z to just above 0.5, then the glow is too wide", side_keys::Z, 7,
         [](int pass) {
             UserLightSettings user;
             user.falloff = sum_of_steps(1.0, -0.1, pass <= 5 ? pass : 5);
             return user;
         }},
        {"A to just below 6, then 6.1 is out of range", side_keys::A, 52,
         [](int pass) {
             UserLightSettings user;
             user.falloff = sum_of_steps(1.0, 0.1, pass <= 50 ? pass : 50);
             return user;
         }},
        {"Left moves 10 pixels per pass", side_keys::LEFT, 3,
         [](int pass) {
             UserLightSettings user;
             user.x = -10 * pass;
             return user;
         }},
        {"keypad 2 moves down like the grey key", side_keys::KEYPAD_2, 2,
         [](int pass) {
             UserLightSettings user;
             user.y = 10 * pass;
             return user;
         }},
    };
    for (const HeldKeyCase& row : rows) run_held_key_case(row);
}

// The demo's own state, with the screen open that its Lights need.
class DemoStateTest : public testing::Test {
protected:
    void SetUp() override {
        test_side::use(true);
        ASSERT_TRUE(open_screen(800, 600, 32)) << screen_failure_reason();
        state_.emplace();
        state_->user_light.emplace();
    }
    void TearDown() override {
        state_.reset();
        close_screen();
        test_side::use(false);
    }

    std::optional<DemoState> state_;
};

// The demo's overlay lines, and the scene model's texts that the frame tests draw, for the
// settings they show; the falloff as the sums of 0.1 steps give it.
TEST_F(DemoStateTest, OverlayLinesShowTheSettingsAsTheModelWritesThem) {
    const struct {
        double falloff;
        const char* falloff_text;
        std::int32_t x, y;
        const char* position_text;
        std::uint32_t intensity;
        std::int32_t fps;
    } rows[] = {
        {1.0, "1", 0, 0, "(0, 0)", 255, 0},
        {sum_of_steps(1.0, -0.1, 1), "0.9", -10, 0, "(-10, 0)", 245, 1},
        {sum_of_steps(1.0, -0.1, 2), "0.8", 0, 20, "(0, 20)", 5, 60},
        {sum_of_steps(1.0, -0.1, 3), "0.7000000000000001", -2000, -7, "(-2000, -7)", 505, 1234},
        {sum_of_steps(1.0, -0.1, 4), "0.6000000000000001", 0, 0, "(0, 0)", 0, 0},
        {sum_of_steps(1.0, -0.1, 5), "0.5000000000000001", 0, 0, "(0, 0)", 255, 0},
        {sum_of_steps(1.0, 0.1, 49), "5.899999999999996", 0, 0, "(0, 0)", 255, 0},
    };
    EXPECT_LT(sum_of_steps(1.0, 0.1, 50), 6.0) << "A reaches a falloff just below 6";
    for (const auto& row : rows) {
        DemoState& state = *state_;
        state.shown_falloff = row.falloff;
        state.shown_intensity = row.intensity;
        state.shown_fps = row.fps;
        set_x(*state.user_light, row.x);
        set_y(*state.user_light, row.y);
        UserLightSettings user;
        user.falloff = row.falloff;
        user.intensity = row.intensity;
        user.x = row.x;
        user.y = row.y;
        const std::array<std::string, 7> model = overlay_texts(user, static_cast<std::uint32_t>(row.fps));
        const auto lines = overlay_lines(state);
        EXPECT_EQ(lines[2].text.bytes(), std::string("Fadeoff Value:  ") + row.falloff_text);
        EXPECT_EQ(lines[3].text.bytes(), std::string("Position:  ") + row.position_text);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            EXPECT_EQ(lines[line].text.bytes(), model[line]) << "line " << line << " at falloff " << row.falloff_text;
        }
    }
}

// Each row is one pass, counted at the clock reading `at`, after the rows before it.
TEST_F(DemoStateTest, FrameRateShowsTheCountOfEachCompletedSecond) {
    double now = 50.0;
    set_test_clock([&] { return now; });
    DemoState& state = *state_;
    start_frame_rate(state);
    const struct {
        double at;
        std::int32_t shown;
    } passes[] = {
        {50.5, 0}, {50.999, 0}, {51.0, 3},   // a whole second completes the interval, this pass counted
        {51.2, 3}, {52.0, 2},                 // the next interval began at the reading after the count
        {55.0, 1},                            // a long pass completes an interval of its own
        {55.5, 1}, {55.9, 1}, {56.0, 3},
    };
    for (const auto& pass : passes) {
        now = pass.at;
        count_frame(state);
        EXPECT_EQ(state.shown_fps, pass.shown) << "after the pass at " << pass.at;
    }
    set_test_clock({});
}

// The count's second reading starts the next interval: the time between the two belongs to none.
TEST_F(DemoStateTest, AnIntervalBeginsAtTheFreshReadingAfterItsCount) {
    const std::vector<double> readings = {10.0, 11.0, 11.6, 12.4, 12.7, 12.9};
    std::size_t taken = 0;
    set_test_clock([&] { return readings.at(taken++); });
    DemoState& state = *state_;
    start_frame_rate(state);
    count_frame(state);  // 11.0 completes the interval; 11.6 begins the next
    EXPECT_EQ(state.shown_fps, 1);
    EXPECT_EQ(state.fps_start, 11.6);
    // A reading too many or too few in a count would shift every figure after it.
    count_frame(state);  // 12.4 is 0.8 s into it
    EXPECT_EQ(state.frame_count, 1);
    EXPECT_EQ(state.shown_fps, 1);
    EXPECT_EQ(state.fps_start, 11.6);
    count_frame(state);  // 12.7 completes it with two passes
    EXPECT_EQ(state.shown_fps, 2);
    EXPECT_EQ(state.fps_start, 12.9);
    set_test_clock({});
}

TEST(Demo, OpposingAndHomeKeysTogether) {
    DemoRun demo;
    ModelFrames model;
    demo.after_open = [] {
        for (Key key : {side_keys::LEFT, side_keys::RIGHT, side_keys::DOWN}) hold(key);
    };
    demo.after_pass = [&](int pass, const Image& frame) {
        UserLightSettings user;
        if (pass <= 2) user.y = 10 * pass;  // left and right cancel; down moves
        EXPECT_EQ(model.differing(frame, user), 0) << "pass " << pass;
        if (pass == 2) hold(side_keys::HOME);  // Home comes after the arrows
        if (pass == 4) hold(ESCAPE);
    };
    EXPECT_EQ(demo.run(), 0);
}

// Presses a key that the demo waits on, and releases it from another thread once the demo is
// in its wait: the wait empties the typed-key queue, which the press filled. It also notes
// whether any pass completed while the key was held.
class Presser {
public:
    // `during_wait` runs once the demo waits, before the release.
    void press(Key key, const DemoRun& demo, std::function<void()> during_wait = {}) {
        hold(key);
        const int passes_at_press = demo.passes;
        worker_ = std::thread([this, key, &demo, passes_at_press, during_wait = std::move(during_wait)] {
            for (int cycle = 0; cycle < 1000 && typed_keys_waiting() > 0; ++cycle) test_side::wait_for_cycles(1);
            test_side::wait_for_cycles(5);
            stuck_while_held_ = demo.passes == passes_at_press;
            if (during_wait) during_wait();
            release(key);
        });
    }
    bool finish() {
        if (worker_.joinable()) worker_.join();
        return stuck_while_held_;
    }
    ~Presser() { finish(); }

private:
    std::thread worker_;
    bool stuck_while_held_ = false;
};

TEST(Demo, EnterStepsThroughEightColoursOncePerPress) {
    const std::uint32_t colours_after_press[] = {0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF, 0x000000, 0x0000FF};
    DemoRun demo;
    Presser presser;
    ModelFrames model;
    demo.after_pass = [&](int pass, const Image& frame) {
        UserLightSettings user;
        if (pass > 1) {
            EXPECT_TRUE(presser.finish()) << "no pass completes while Enter is held";
            user.colour = colours_after_press[pass - 2];
        }
        EXPECT_EQ(model.differing(frame, user), 0) << "pass " << pass;
        if (pass <= 8) presser.press(ENTER, demo);
        if (pass == 9) hold(ESCAPE);
    };
    EXPECT_EQ(demo.run(), 0);
    EXPECT_EQ(demo.passes, 9);
}

TEST(Demo, FrameRateCountsTheCompletingPassAndShowsOnTheNext) {
    DemoRun demo;
    ModelFrames model;
    double now = 1000.0;
    demo.clock = [&] { return now; };
    demo.after_pass = [&](int pass, const Image& frame) {
        // Pass 1 outlasts a second, so its count completes the first interval with one pass.
        const std::uint32_t expected_fps = pass == 1 ? 0 : 1;
        EXPECT_EQ(model.differing(frame, {}, expected_fps, true), 0) << "pass " << pass;
        if (pass == 1) now += 1.05;
        if (pass == 3) hold(ESCAPE);
    };
    EXPECT_EQ(demo.run(), 0);
    EXPECT_EQ(demo.passes, 3);
}

// Space switches the light once a press, however long it is held: the demo waits for the
// release. The clock goes on meanwhile, so the interval that holds the wait completes on the
// first pass after the release, with the passes of the whole stretched interval, and the next
// pass shows them.
TEST(Demo, SpaceTogglesOncePerPressAndItsWaitStretchesTheFrameRateInterval) {
    // Pass by pass: whether the light shows, and the figure. Space is pressed after passes 1 and
    // 3, each pass takes a tenth of a second, and the second wait five seconds.
    const struct {
        bool on;
        std::uint32_t fps;
    } shown[] = {{true, 0}, {false, 0}, {false, 0}, {true, 0}, {true, 4}};
    DemoRun demo;
    Presser presser;
    ModelFrames model;
    std::atomic<double> now{1000.0};
    demo.clock = [&] { return now.load(); };
    demo.after_pass = [&](int pass, const Image& frame) {
        if (pass == 2 || pass == 4) {
            EXPECT_TRUE(presser.finish()) << "no pass completes while Space is held";
        }
        UserLightSettings user;
        user.on = shown[pass - 1].on;
        EXPECT_EQ(model.differing(frame, user, shown[pass - 1].fps, true), 0) << "pass " << pass;
        now.store(now.load() + 0.1);
        switch (pass) {
        case 1: presser.press(SPACE, demo); break;
        case 3: presser.press(SPACE, demo, [&] { now.store(now.load() + 5.0); }); break;
        case 5: hold(ESCAPE); break;
        default: break;
        }
    };
    EXPECT_EQ(demo.run(), 0);
    EXPECT_EQ(demo.passes, 5);
}

}  // namespace
