// The built demo on Wayland with no X display: in a window of weston nested in the tests' Xvfb,
// driven by XTEST key events into weston's window, which weston's seat passes on as a real
// keyboard's, and checked against the frame the X tests check and against the demo on X itself.

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/row_bands.h"
#include "testing/demo_scene.h"
#include "testing/demo_window.h"
#include "testing/process_probe.h"
#include "testing/temp_folder.h"
#include "testing/weston_session.h"

namespace {

constexpr int WIDTH = DEMO_WIDTH;
constexpr int HEIGHT = DEMO_HEIGHT;
constexpr int OVERLAY_BOTTOM = DemoWindowTest::OVERLAY_BOTTOM;
constexpr char DEMO[] = LIGHTDEMO_BINARY_DIR "/demo/lightdemo";
// The frame-rate line changes every second while passes run, so a surface whose overlay stays
// the same for this long belongs to a demo that waits.
constexpr auto STILL_FOR = std::chrono::milliseconds(1200);

class DemoOnWayland : public testing::Test {
protected:
    explicit DemoOnWayland(int scale = 1) : weston_(scale) {}

    void SetUp() override {
        background_ = read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp");
        ASSERT_EQ(background_.size(), static_cast<std::size_t>(WIDTH * HEIGHT)) << "the build makes ow.bmp";
        ASSERT_TRUE(weston_.started()) << weston_.failure() << "; " << weston_.report(-1);
    }

    // Starts the demo on weston, with `environment` besides weston's, and finds its surface by
    // the frame it starts with.
    void start_demo(const std::vector<std::uint32_t>& first_frame, const std::vector<std::string>& environment = {}) {
        demo_ = weston_.start_program(DEMO, LIGHTDEMO_BINARY_DIR, environment);
        ASSERT_GT(demo_, 0);
        place_ = weston_.wait_until_found(first_frame, WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(60));
        ASSERT_TRUE(place_.found()) << "weston's window never showed the demo's first frame; " << weston_.report(demo_);
    }

    void keys(const std::vector<std::string>& step) {
        ASSERT_TRUE(weston_.x().xdotool(step)) << "xdotool failed: " << weston_.report(demo_);
    }

    void expect_scene(const std::vector<std::uint32_t>& expected, const char* what) {
        EXPECT_EQ(weston_.wait_until_shown(place_, expected, WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(30)), 0)
            << "pixels below the overlay that differ from " << what << "; " << weston_.report(demo_);
    }

    // The overlay's pixels once they have stayed the same for STILL_FOR; empty when they did not
    // within the limit.
    std::vector<std::uint32_t> still_overlay() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::vector<std::uint32_t> last = weston_.surface_rows(place_, WIDTH, 0, OVERLAY_BOTTOM);
        auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::vector<std::uint32_t> now = weston_.surface_rows(place_, WIDTH, 0, OVERLAY_BOTTOM);
            if (now != last) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= STILL_FOR) {
                return last;
            }
        }
        return {};
    }

    // Escape ends the demo with 0.
    void end_with_escape() {
        EXPECT_EQ(weston_.x().hold_key_until_exit(demo_, "Escape", std::chrono::seconds(30)), 0) << weston_.report(demo_);
    }

    WestonSession weston_;
    std::vector<std::uint32_t> background_;
    pid_t demo_ = -1;
    SurfacePlace place_;
};

// The same frame as on X, pixel for pixel, with no OpenGL, no more threads than on X and no more
// memory than the limit: the demo on X first, then on Wayland, on the same Xvfb.
TEST_F(DemoOnWayland, ShowsTheXFrameWithoutOpenGLAndCostsAsOnX) {
    X11Session& x = weston_.x();
    const pid_t on_x = x.start_program(DEMO, LIGHTDEMO_BINARY_DIR, {"WAYLAND_DISPLAY"});
    ASSERT_GT(on_x, 0);
    const unsigned long window = x.wait_for_program_window(on_x, std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << x.report(on_x);
    const std::vector<std::uint32_t> red_at_home = lit_scene(background_, 0xFF0000);
    ASSERT_EQ(x.wait_until_shown(window, red_at_home, WIDTH, HEIGHT, std::chrono::seconds(30), OVERLAY_BOTTOM), 0) << x.report(on_x);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> x_frame = x.capture(window, width, height);
    const int x_threads = thread_count(std::to_string(on_x));
    const long x_resident_kib = resident_kib_of(std::to_string(on_x));
    ASSERT_TRUE(x.focus(window));
    ASSERT_EQ(x.hold_key_until_exit(on_x, "Escape", std::chrono::seconds(30)), 0) << x.report(on_x);
    ASSERT_TRUE(x.focus(weston_.window()));

    ASSERT_NO_FATAL_FAILURE(start_demo(x_frame));
    const std::string pid = std::to_string(demo_);
    EXPECT_EQ(opengl_libraries(pid), std::set<std::string>{});
    EXPECT_LE(thread_count(pid), x_threads);
    const long resident_kib = resident_kib_of(pid);
#ifndef LIGHTDEMO_SANITIZED
    EXPECT_LE(resident_kib, 48 * 1024) << "on X: " << x_resident_kib << " KiB";
#endif
    RecordProperty("resident_kib_on_wayland", std::to_string(resident_kib));
    RecordProperty("resident_kib_on_x", std::to_string(x_resident_kib));
    end_with_escape();
}

// Many Wayland desktops export SDL_VIDEODRIVER=wayland for SDL's programs: this one still opens
// its own window, with no OpenGL and only its own threads (the program's, the window's and the
// band helpers), where SDL's Wayland driver would load Mesa and its threads.
TEST_F(DemoOnWayland, SdlAskedForWaylandGivesTheProgramsOwnSide) {
    ASSERT_NO_FATAL_FAILURE(start_demo(lit_scene(background_, 0xFF0000), {"SDL_VIDEODRIVER=wayland"}));
    const std::string pid = std::to_string(demo_);
    EXPECT_EQ(opengl_libraries(pid), std::set<std::string>{});
    EXPECT_EQ(thread_count(pid), row_band_threads() + 1);
    end_with_escape();
}

// Enter, the arrows and Home as on X, and a key and its twin (grey Home and keypad 7, which is
// Home with Num Lock off) hold one key: Home stays held while either is down.
TEST_F(DemoOnWayland, KeysMoveTheLightAndTwinsCountAsOneKey) {
    const std::vector<std::uint32_t> green_at_home = lit_scene(background_, 0x00FF00);
    const std::vector<std::uint32_t> red_at_home = lit_scene(background_, 0xFF0000);
    const std::vector<std::uint32_t> no_user_light = lit_scene(background_, std::nullopt);
    ASSERT_NO_FATAL_FAILURE(start_demo(red_at_home));

    const std::vector<std::string> tap_enter = {"keydown", "Return", "sleep", "0.2", "keyup", "Return"};
    struct Step {
        std::vector<std::string> keys;
        const std::vector<std::uint32_t>& then;
        const char* what;
    };
    const Step steps[] = {
        {tap_enter, green_at_home, "the green user light"},
        {{"keydown", "Right"}, no_user_light, "the frame with the user light moved away"},
        {{"keydown", "KP_Home"}, green_at_home, "the user light held home by keypad 7"},
        // Grey Home down and up again: keypad 7 still holds Home, so the light stays home through
        // the next key, which it would not reach there with Right alone held.
        {{"keydown", "Home", "sleep", "0.2", "keyup", "Home"}, green_at_home, "the light home after grey Home"},
        {tap_enter, red_at_home, "the red user light still home, keypad 7 held"},
        {{"keyup", "KP_Home"}, no_user_light, "the light moved away once keypad 7 is up"},
    };
    for (const Step& step : steps) {
        keys(step.keys);
        expect_scene(step.then, step.what);
    }
    keys({"keyup", "Right"});
    end_with_escape();
}

// Space switches the light off, and the pass then waits for its release before it draws; the
// window losing the keyboard releases it.
TEST_F(DemoOnWayland, ALossOfFocusReleasesTheKeys) {
    const std::vector<std::uint32_t> red_at_home = lit_scene(background_, 0xFF0000);
    ASSERT_NO_FATAL_FAILURE(start_demo(red_at_home));
    keys({"keydown", "space"});
    const std::vector<std::uint32_t> waiting = still_overlay();
    ASSERT_FALSE(waiting.empty()) << "the demo went on drawing with Space held; " << weston_.report(demo_);
    expect_scene(red_at_home, "the frame before Space, while the demo waits");

    // weston's window loses X's focus to another window, and weston takes the keyboard from the
    // demo's surface.
    ASSERT_TRUE(weston_.x().focus_another_window());
    expect_scene(lit_scene(background_, std::nullopt), "the frame with the user light off, drawn once Space was let go");
    keys({"keyup", "space"});
    // Back to weston, and the demo's window clicked, as a user gives a window the keyboard again:
    // weston does not always hand it back when its own window regains X's focus.
    ASSERT_TRUE(weston_.x().focus(weston_.window()));
    keys({"mousemove", std::to_string(place_.x + WIDTH / 2), std::to_string(place_.y + HEIGHT / 2), "click", "1"});
    ASSERT_TRUE(weston_.pointer_to_corner());
    end_with_escape();
}

// The close button of the frame libdecor draws (weston draws none) is a key the demo does not
// read: the demo goes on and takes keys, and Escape ends it with 0.
TEST_F(DemoOnWayland, TheCloseButtonLeavesItRunningAndEscapeEndsIt) {
    ASSERT_NO_FATAL_FAILURE(start_demo(lit_scene(background_, 0xFF0000)));
    // The button is at the right of the title bar, above the surface's top-right corner.
    const int button_x = place_.x + WIDTH - 17;
    const int button_y = place_.y - 12;
    keys({"mousemove", std::to_string(button_x), std::to_string(button_y), "sleep", "0.2", "click", "1"});
    ASSERT_TRUE(weston_.pointer_to_corner());
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(lit_scene(background_, 0x00FF00), "the green user light after the close button");
    end_with_escape();
}

// Over the window the pointer is drawn, as over any program's window: weston draws none over a
// surface that sets no cursor.
TEST_F(DemoOnWayland, ThePointerOverTheWindowIsShown) {
    const std::vector<std::uint32_t> red_at_home = lit_scene(background_, 0xFF0000);
    ASSERT_NO_FATAL_FAILURE(start_demo(red_at_home));
    keys({"mousemove", std::to_string(place_.x + WIDTH / 2), std::to_string(place_.y + HEIGHT / 2)});
    // The rows below the pointer's hot spot, as the frame has them.
    const std::vector<std::uint32_t> frame_rows(red_at_home.begin() + HEIGHT / 2 * WIDTH, red_at_home.begin() + (HEIGHT / 2 + 16) * WIDTH);
    bool drawn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::uint32_t> rows = weston_.surface_rows(place_, WIDTH, HEIGHT / 2, HEIGHT / 2 + 16);
        drawn = !rows.empty() && rows != frame_rows;
        if (!drawn) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(drawn) << "no pointer over the window; " << weston_.report(demo_);
    ASSERT_TRUE(weston_.pointer_to_corner());
    expect_scene(red_at_home, "the frame once the pointer has left it");
    end_with_escape();
}

// When the compositor goes, the window and every way to end the demo go with it: the demo says
// so in one line and ends with 1, as a program on X ends with its server.
TEST_F(DemoOnWayland, EndsInOneLineWhenTheCompositorGoes) {
    demo_ = weston_.start_program(DEMO, LIGHTDEMO_BINARY_DIR, {}, ChildOutput::capture);
    ASSERT_GT(demo_, 0);
    place_ = weston_.wait_until_found(lit_scene(background_, 0xFF0000), WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(60));
    ASSERT_TRUE(place_.found()) << weston_.report(demo_);
    weston_.stop_compositor();
    EXPECT_EQ(weston_.x().wait_for_exit(demo_, std::chrono::seconds(30)), 1) << weston_.report(demo_);
    EXPECT_EQ(weston_.x().program_err(demo_), "lightdemo: the Wayland compositor hung up\n");
}

// A tmpfs of its own on a new folder, for the test's life: a small runtime folder that fills up.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const std::string& size) : folder_("small-tmpfs-") {
        mounted_ = mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, ("mode=0700,size=" + size).c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) umount2(folder_.path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    bool mounted_ = false;
};

// Where memfd_create is missing, the buffers are files in the runtime folder, gone from it at
// once; in a runtime folder too full for one (a 1 MB tmpfs, against 1.92 MB a buffer), the demo
// says so in one line and ends with 1, where it would die of SIGBUS at its first write to a file
// that only looked as large as asked.
TEST_F(DemoOnWayland, BuffersFromTheRuntimeFolderAndAFullOneIsOneLine) {
    SmallTmpfs roomy("16m");
    SmallTmpfs full("1m");
    if (!roomy.mounted() || !full.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root: " << std::strerror(errno);
    const auto environment = [&](const SmallTmpfs& runtime) {
        return std::vector<std::string>{"WAYLAND_DISPLAY=" + weston_.socket_path(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
                                        "LIGHTDEMO_WINDOW=wayland"};
    };

    demo_ = weston_.start_program(WITHOUT_MEMFD, LIGHTDEMO_BINARY_DIR, environment(roomy), ChildOutput::capture, {DEMO});
    ASSERT_GT(demo_, 0);
    place_ = weston_.wait_until_found(lit_scene(background_, 0xFF0000), WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(60));
    ASSERT_TRUE(place_.found()) << weston_.report(demo_);
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(lit_scene(background_, 0x00FF00), "the green user light, drawn in buffers of the runtime folder");
    EXPECT_TRUE(std::filesystem::is_empty(roomy.path())) << "the buffers' files stay in the runtime folder";
    end_with_escape();
    EXPECT_EQ(weston_.x().program_err(demo_), "");

    demo_ = weston_.start_program(WITHOUT_MEMFD, LIGHTDEMO_BINARY_DIR, environment(full), ChildOutput::capture, {DEMO});
    ASSERT_GT(demo_, 0);
    EXPECT_EQ(weston_.x().wait_for_exit(demo_, std::chrono::seconds(60)), 1) << weston_.report(demo_);
    EXPECT_EQ(weston_.x().program_err(demo_),
              "lightdemo: cannot open the window: no Wayland window: no buffer for the window: posix_fallocate: No space left on device\n");
}

// weston draws no frames, and here libdecor has no plugin to draw one (Debian ships its cairo
// plugin apart): the window has no frame at all, and still shows and takes keys.
TEST_F(DemoOnWayland, WithNoFrameToBeHadTheWindowStillShowsAndTakesKeys) {
    const TempFolder no_plugins("no-libdecor-plugins-");
    ASSERT_NO_FATAL_FAILURE(start_demo(lit_scene(background_, 0xFF0000), {"LIBDECOR_PLUGIN_DIR=" + no_plugins.path().string()}));
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(lit_scene(background_, 0x00FF00), "the green user light in a window with no frame");
    end_with_escape();
}

// weston's kiosk shell makes every window fullscreen, here on an output of 1700 x 1300: the
// frame shows at 2 x 2 pixels per screen pixel, the largest whole number that fits, centred at
// (50, 50) with black all around it, and takes keys.
TEST(DemoOnWaylandKiosk, FullscreenCentresTheFrameAtTheLargestWholeScaleOnBlack) {
    WestonSession weston(1, 1700, 1300, "kiosk-shell.so");
    ASSERT_TRUE(weston.started()) << weston.failure() << "; " << weston.report(-1);
    const std::vector<std::uint32_t> background = read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp");
    const pid_t demo = weston.start_program(DEMO, LIGHTDEMO_BINARY_DIR);
    ASSERT_GT(demo, 0);
    const SurfacePlace centred{50, 50};
    ASSERT_EQ(weston.wait_until_shown(centred, lit_scene(background, 0xFF0000), WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(60), 2), 0)
        << weston.report(demo);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> shown = weston.x().capture(weston.window(), width, height);
    ASSERT_EQ(width, 1700);
    ASSERT_EQ(height, 1300);
    int lit_around = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool frame = x >= 50 && x < 50 + 2 * WIDTH && y >= 50 && y < 50 + 2 * HEIGHT;
            // The pointer, which weston draws over everything, waits in the top-right corner.
            const bool pointer = x >= width - 64 && y < 64;
            if (!frame && !pointer && shown[static_cast<std::size_t>(y) * width + x] != 0) ++lit_around;
        }
    }
    EXPECT_EQ(lit_around, 0) << "pixels around the frame that are not black";
    ASSERT_TRUE(weston.x().xdotool({"keydown", "Return", "sleep", "0.2", "keyup", "Return"}));
    EXPECT_EQ(weston.wait_until_shown(centred, lit_scene(background, 0x00FF00), WIDTH, HEIGHT, OVERLAY_BOTTOM, std::chrono::seconds(30), 2), 0)
        << weston.report(demo);
    EXPECT_EQ(weston.x().hold_key_until_exit(demo, "Escape", std::chrono::seconds(30)), 0) << weston.report(demo);
}

class DemoOnWaylandAtScale2 : public DemoOnWayland {
protected:
    DemoOnWaylandAtScale2() : DemoOnWayland(2) {}
};

// On an output of scale 2 the surface is 1600 x 1200 pixels, each screen pixel a 2 x 2 square of
// its colour: wait_until_found compares every pixel of each square.
TEST_F(DemoOnWaylandAtScale2, ShowsEveryScreenPixelAsATwoByTwoSquare) {
    ASSERT_NO_FATAL_FAILURE(start_demo(lit_scene(background_, 0xFF0000)));
    keys({"keydown", "Return", "sleep", "0.2", "keyup", "Return"});
    expect_scene(lit_scene(background_, 0x00FF00), "the green user light at scale 2");
    end_with_escape();
}

}  // namespace
