// The screen's window on a real X server (a private Xvfb), opened by this test process: which
// framebuffer SDL serves it through, what the window shows after another window covered it, and
// how a window of another pixel format receives the screen's lines.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/drawing/screen_target.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sdl/window_icon.h"
#include "platform/test_hooks.h"
#include "testing/process_probe.h"
#include "testing/x11_session.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

// Fills screen rows first..last with `colour` under the lock the caller holds, or takes it.
void fill_rows(int first, int last, std::uint32_t colour) {
    ScreenLockScope locked;
    Image* screen = locked_screen_image();
    for (int row = first; row <= last; ++row) std::fill_n(image_row(screen, row), WIDTH, colour);
}

// Stripes of four colours, 0x00RRGGBB, one above the other.
std::uint32_t stripe_colour(int row) {
    static constexpr std::uint32_t COLOURS[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return COLOURS[row * 4 / HEIGHT];
}

std::vector<std::uint32_t> stripes() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (int row = 0; row < HEIGHT; ++row) std::fill_n(pixels.begin() + row * WIDTH, WIDTH, stripe_colour(row));
    return pixels;
}

// Draws the stripes with pixel alpha `alpha` and shows them.
void draw_stripes(std::uint32_t alpha) {
    lock_screen();
    for (int row = 0; row < HEIGHT; ++row) fill_rows(row, row, alpha << 24 | stripe_colour(row));
    unlock_screen(-1, -1);
}

// A private X server that this process's SDL opens its window on.
class WindowInX11 : public testing::Test {
protected:
    explicit WindowInX11(int depth = 24) : x_(depth) {}

    void SetUp() override {
        ASSERT_TRUE(x_.started()) << "Xvfb did not start";
        x_.use_in_this_process();
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }
    void TearDown() override { close_screen(); }

    // Opens the screen and finds its window once it shows the stripes.
    void open_with_stripes() {
        ASSERT_TRUE(open_screen(WIDTH, HEIGHT, 32)) << screen_failure_reason();
        ASSERT_EQ(screen_info().driver_name, "x11");
        draw_stripes(0xFF);
        window_ = x_.wait_for_program_window(getpid(), std::chrono::seconds(60));
        ASSERT_NE(window_, 0u) << x_.report(getpid());
        EXPECT_EQ(x_.wait_until_shown(window_, stripes(), WIDTH, HEIGHT, std::chrono::seconds(30)), 0) << x_.report(getpid());
    }

    X11Session x_;
    unsigned long window_ = 0;
};

// The window surface is X11's own shared-memory image: no OpenGL library is loaded, and the
// window that SDL makes first is the one it keeps (an OpenGL window surface would make it again).
TEST_F(WindowInX11, ServesItsOwnFramebufferWithoutOpenGLInOneWindow) {
    Display* watcher = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(watcher, nullptr);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);

    open_with_stripes();
    ASSERT_NE(window_, 0u);
    EXPECT_EQ(opengl_libraries("self"), std::set<std::string>{});

    // More frames, then every window mapped or destroyed on the server since before the open.
    for (std::uint32_t colour : {0xFF336699u, 0xFF000000u}) {
        fill_rows(0, HEIGHT - 1, colour);
        unlock_screen(-1, -1);
        ASSERT_TRUE(wait_for_window_cycles(2));
    }
    XSync(watcher, False);
    std::vector<unsigned long> mapped;
    std::vector<unsigned long> destroyed;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == MapNotify) mapped.push_back(event.xmap.window);
        if (event.type == DestroyNotify) destroyed.push_back(event.xdestroywindow.window);
    }
    XCloseDisplay(watcher);
    EXPECT_EQ(mapped, std::vector<unsigned long>{window_}) << x_.report(getpid());
    EXPECT_EQ(destroyed, std::vector<unsigned long>{});
    EXPECT_EQ(x_.program_windows(getpid()), std::vector<unsigned long>{window_});
    EXPECT_EQ(opengl_libraries("self"), std::set<std::string>{});
}

// A user who asks SDL for its OpenGL window surface gets it: the font card, run with
// SDL_FRAMEBUFFER_ACCELERATION=1, has OpenGL mapped once its window shows.
TEST_F(WindowInX11, TheUsersOwnChoiceOfFramebufferStands) {
    const pid_t card = x_.start_program(LIGHTDEMO_BINARY_DIR "/tools/font_card", LIGHTDEMO_BINARY_DIR,
                                        {"SDL_FRAMEBUFFER_ACCELERATION=1"});
    ASSERT_GT(card, 0);
    const unsigned long window = x_.wait_for_program_window(card, std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << x_.report(card);
    EXPECT_NE(opengl_libraries(std::to_string(card)), std::set<std::string>{});
    ASSERT_TRUE(x_.focus(window)) << x_.report(card);
    EXPECT_EQ(x_.hold_key_until_exit(card, "Escape", std::chrono::seconds(30)), 0) << x_.report(card);
}

// While this thread holds the screen lock and has drawn half a frame, a window goes over the
// screen's window and away: the window shows the last whole frame again, not the other window's
// pixels and not the half-drawn one; the new frame follows the unlock.
TEST_F(WindowInX11, RepaintsTheLastWholeFrameWhileTheProgramHoldsTheScreen) {
    open_with_stripes();
    ASSERT_NE(window_, 0u);

    lock_screen();
    fill_rows(0, HEIGHT / 2, 0xFF808080);
    // The window thread may be about to start a cycle, which takes in events before it waits
    // for the lock; once it has answered the first cover it can only be waiting for the lock.
    for (int cover = 1; cover <= 2; ++cover) {
        ASSERT_TRUE(x_.cover_and_uncover(window_)) << x_.report(getpid());
        EXPECT_EQ(x_.wait_until_shown(window_, stripes(), WIDTH, HEIGHT, std::chrono::seconds(30)), 0)
            << "pixels that differ from the last whole frame after cover " << cover;
    }
    fill_rows(HEIGHT / 2 + 1, HEIGHT - 1, 0xFF808080);
    unlock_screen(-1, -1);

    const std::vector<std::uint32_t> grey(static_cast<std::size_t>(WIDTH) * HEIGHT, 0x808080);
    EXPECT_EQ(x_.wait_until_shown(window_, grey, WIDTH, HEIGHT, std::chrono::seconds(30)), 0) << "the frame after the unlock";
}

// The window names itself as the desktop entry does: its class is the entry's id, and it carries
// the program's icon at the sizes a taskbar asks for, at 1x and 2x, as the X server has them.
TEST_F(WindowInX11, CarriesTheEntrysClassAndTheProgramsIconAtEverySize) {
    open_with_stripes();
    ASSERT_NE(window_, 0u);
    EXPECT_EQ(x_.window_class(window_), LIGHTDEMO_APP_ID);
    const std::vector<std::uint32_t> icon = x_.window_icon(window_);
    // The property: width, height and pixels, for each size in turn.
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> pixels;
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const std::uint32_t width = icon[at];
        const std::uint64_t count = std::uint64_t{width} * icon[at + 1];
        ASSERT_EQ(width, icon[at + 1]) << "an icon that is not square";
        ASSERT_LE(at + 2 + count, icon.size()) << "an icon cut short";
        sizes.push_back(width);
        pixels.insert(pixels.end(), icon.begin() + static_cast<std::ptrdiff_t>(at + 2),
                      icon.begin() + static_cast<std::ptrdiff_t>(at + 2 + count));
        at += 2 + count;
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 32, 48, 64, 128}));
    ASSERT_EQ(sizes.size(), static_cast<std::size_t>(WINDOW_ICON_COUNT));
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), WINDOW_ICON_PIXELS)) << "icon pixels unlike the program's";
}

// A key that X presses and releases back to back, both in one window cycle, while the program
// looks at no key for several cycles, is held when the program looks, and released only after.
TEST_F(WindowInX11, ATapWithinOneCycleIsHeldUntilTheProgramLooks) {
    open_with_stripes();
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(x_.focus(window_)) << x_.report(getpid());
    ASSERT_TRUE(x_.xdotool({"key", "--delay", "0", "Return"}));
    // The press is typed as it arrives; the release came with it.
    std::string typed;
    for (int cycle = 0; cycle < 3000 && typed.empty(); ++cycle) {
        ASSERT_TRUE(wait_for_window_cycles(1));
        typed = std::string(read_key().bytes());
    }
    ASSERT_EQ(typed, "\r") << x_.report(getpid());
    ASSERT_TRUE(wait_for_window_cycles(4));
    EXPECT_EQ(key_down(28), -1) << "the tap was lost between the program's looks";
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(key_down(28), 0) << "released once the program has looked";
}

// A desktop of 2048 x 1600 whose scale a test sets, as GNOME and KDE do: Xft.dpi in the X
// server's resources, or GDK_SCALE in the environment.
class WindowOnAScaledDesktop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x_.started()) << "Xvfb did not start";
        x_.use_in_this_process();
        unsetenv("GDK_SCALE");
    }
    void TearDown() override {
        close_screen();
        unsetenv("GDK_SCALE");
    }

    X11Session x_{24, "2048x1600"};
};

// Every screen pixel a colour of its own.
std::uint32_t pixel_at(int x, int y) { return static_cast<std::uint32_t>(x * 0x010307 + y * 0x050103) & 0xFFFFFF; }

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

// Opens the 800 x 600 screen, gives every pixel its own colour and shows it once.
void open_with_every_pixel_its_own() {
    ASSERT_TRUE(open_screen(SCREEN_WIDTH, SCREEN_HEIGHT, 32)) << screen_failure_reason();
    lock_screen();
    {
        ScreenLockScope locked;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            std::uint32_t* row = image_row(locked_screen_image(), y);
            for (int x = 0; x < SCREEN_WIDTH; ++x) row[x] = 0xFF000000 | pixel_at(x, y);
        }
    }
    unlock_screen(-1, -1);
}

// The window that shows those pixels at `scale`: each a square of scale x scale window pixels.
std::vector<std::uint32_t> squares_at(int scale) {
    const int width = SCREEN_WIDTH * scale;
    const int height = SCREEN_HEIGHT * scale;
    std::vector<std::uint32_t> expected(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) expected[static_cast<std::size_t>(y) * width + x] = pixel_at(x / scale, y / scale);
    }
    return expected;
}

// Waits until `window` shows the screen's pixels as squares of `scale`: the count of pixels
// that differed at the last look, −1 when the window was never of the size for that scale.
int wait_until_squares_at(X11Session& x, unsigned long window, int scale) {
    return x.wait_until_shown(window, squares_at(scale), SCREEN_WIDTH * scale, SCREEN_HEIGHT * scale, std::chrono::seconds(30));
}

// The window is the 800 x 600 screen at the largest whole scale the desktop asks for (1.5 shows
// at 1), every screen pixel a square of that many window pixels across and down, as the X
// server shows the window.
TEST_F(WindowOnAScaledDesktop, ShowsEveryScreenPixelAsASquareOfTheWholeScale) {
    const struct {
        const char* resources;
        const char* gdk_scale;  // null: not set
        int scale;
    } cases[] = {
        {"Xft.dpi:\t96\n", nullptr, 1},
        {"Xft.dpi:\t144\n", nullptr, 1},
        {"Xft.antialias:\t1\nXft.dpi:\t192\n", nullptr, 2},
        {"", "2", 2},
        {"Xft.dpi:\t192\n", "1", 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "resources \"" << each.resources << "\", GDK_SCALE " << (each.gdk_scale ? each.gdk_scale : "unset"));
        ASSERT_TRUE(x_.set_resources(each.resources));
        if (each.gdk_scale != nullptr) setenv("GDK_SCALE", each.gdk_scale, 1);
        open_with_every_pixel_its_own();
        const unsigned long window = x_.wait_for_program_window(getpid(), std::chrono::seconds(60));
        ASSERT_NE(window, 0u) << x_.report(getpid());
        EXPECT_EQ(wait_until_squares_at(x_, window, each.scale), 0)
            << "window pixels unlike their screen pixel's square, or a window not at scale " << each.scale;
        close_screen();
        unsetenv("GDK_SCALE");
    }
}

// The user changes the desktop's scale while the demo runs, as GNOME's and KDE's settings do
// (Xft.dpi in the server's resources): the same window takes the new whole scale and shows the
// frame it showed, in exact squares, without the program drawing again.
TEST_F(WindowOnAScaledDesktop, FollowsTheDesktopsScaleWhileItRuns) {
    ASSERT_TRUE(x_.set_resources("Xft.dpi:\t96\n"));
    open_with_every_pixel_its_own();
    const unsigned long window = x_.wait_for_program_window(getpid(), std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << x_.report(getpid());
    ASSERT_EQ(wait_until_squares_at(x_, window, 1), 0);
    const struct {
        const char* resources;
        int scale;
    } changes[] = {
        {"Xft.antialias:\t1\nXft.dpi:\t192\n", 2},
        {"Xft.dpi:\t96\n", 1},
        {"Xft.dpi:\t288\n", 2},  // all that 2048 x 1600 holds
        {"Xft.dpi:\t144\n", 1},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(testing::Message() << "resources changed to \"" << change.resources << '"');
        ASSERT_TRUE(x_.set_resources(change.resources));
        EXPECT_EQ(wait_until_squares_at(x_, window, change.scale), 0)
            << "window pixels unlike their screen pixel's square, or a window not at scale " << change.scale << "\n"
            << x_.report(getpid());
        EXPECT_EQ(x_.program_windows(getpid()), std::vector<unsigned long>{window});
    }
}

// On a desktop with a window manager, at 200 %, the window takes the largest whole scale at which
// it fits the work area with the frame the window manager puts around it, and goes inside it.
TEST(WindowUnderAWindowManager, FitsTheWorkAreaWithItsFrame) {
    const struct {
        const char* screen;
        int scale;
    } cases[] = {
        {"1920x1200", 1},  // 1600 x 1200 fits, its title bar not
        {"1920x1400", 2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "a screen of " << each.screen);
        X11Session x(24, each.screen);
        ASSERT_TRUE(x.started()) << "Xvfb did not start";
        x.use_in_this_process();
        unsetenv("GDK_SCALE");
        ASSERT_TRUE(x.start_window_manager()) << x.report(getpid());
        ASSERT_TRUE(x.set_resources("Xft.dpi:\t192\n"));
        open_with_every_pixel_its_own();
        const unsigned long window = x.wait_for_program_window(getpid(), std::chrono::seconds(60));
        ASSERT_NE(window, 0u) << x.report(getpid());
        EXPECT_EQ(wait_until_squares_at(x, window, each.scale), 0) << "not at scale " << each.scale << "\n" << x.report(getpid());
        const X11Session::Rectangle outer = x.outer_rectangle(window);
        const X11Session::Rectangle area = x.work_area();
        EXPECT_GT(outer.height, SCREEN_HEIGHT * each.scale) << "no frame around the window";
        EXPECT_TRUE(outer.x >= area.x && outer.y >= area.y && outer.x + outer.width <= area.x + area.width &&
                    outer.y + outer.height <= area.y + area.height)
            << "the window with its frame at " << outer.width << " x " << outer.height << " + " << outer.x << " + " << outer.y
            << ", outside the work area " << area.width << " x " << area.height << " + " << area.x << " + " << area.y;
        close_screen();
    }
}

// On a 16-bit X screen the window surface is RGB565, so the lines go through the 32-bit staging
// surface. Screen pixels of alpha 0x00 and 0x80 must reach the window as their colour, not
// blended with what the window showed before (black).
class WindowInX11At16Bits : public WindowInX11 {
protected:
    WindowInX11At16Bits() : WindowInX11(16) {}
};

TEST_F(WindowInX11At16Bits, PixelsOfAnyAlphaReachTheWindowAsTheirColour) {
    ASSERT_TRUE(open_screen(WIDTH, HEIGHT, 32)) << screen_failure_reason();
    draw_stripes(0xFF);
    window_ = x_.wait_for_program_window(getpid(), std::chrono::seconds(60));
    ASSERT_NE(window_, 0u) << x_.report(getpid());
    Display* x = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(x, nullptr);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(x, window_, &attributes), 0);
    XCloseDisplay(x);
    ASSERT_EQ(attributes.depth, 16) << "the window's pixels are not the screen's";

    for (std::uint32_t alpha : {0x00u, 0x80u}) {
        fill_rows(0, HEIGHT - 1, 0xFF000000);
        unlock_screen(-1, -1);
        const std::vector<std::uint32_t> black(static_cast<std::size_t>(WIDTH) * HEIGHT, 0x000000);
        ASSERT_EQ(x_.wait_until_shown(window_, black, WIDTH, HEIGHT, std::chrono::seconds(30)), 0);
        draw_stripes(alpha);
        EXPECT_EQ(x_.wait_until_shown(window_, stripes(), WIDTH, HEIGHT, std::chrono::seconds(30)), 0)
            << "alpha " << alpha << ", on the X screen";
    }
}

}  // namespace
