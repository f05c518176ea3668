#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <thread>

#include "platform/drawing/screen_target.h"
#include "platform/image.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"
#include "testing/sdl_events.h"

namespace {

// What the window shows, as 0x00RRGGBB, once the window thread has had time to present.
std::uint32_t shown_at(int x, int y) {
    const WindowContents contents = window_contents();
    return contents.pixels.at(static_cast<std::size_t>(y) * contents.width + x);
}

void fill_screen_rows(int first, int last, std::uint32_t colour) {
    ScreenLockScope locked;
    Image* screen = locked_screen_image();
    for (int row = first; row <= last; ++row) std::fill_n(image_row(screen, row), screen->width, colour);
}

TEST(OpenScreen, RefusesBadRequestsAndLeavesNoScreen) {
    const struct {
        int width, height, depth;
    } requests[] = {{0, 600, 32}, {800, 0, 32}, {-800, 600, 32}, {800, -1, 32}, {800, 600, 16}, {800, 600, 0}};
    for (const auto& request : requests) {
        EXPECT_FALSE(open_screen(request.width, request.height, request.depth));
        EXPECT_FALSE(screen_failure_reason().empty());
        EXPECT_EQ(screen_info().width, 0);
        EXPECT_EQ(create_image(8, 8), nullptr) << "no screen, no images";
        EXPECT_EQ(key_down(1), 0);
    }
}

// Clears environment variables for its lifetime.
class WithoutEnvironment {
public:
    explicit WithoutEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            if (value != nullptr) saved_.emplace_back(name, value);
            unsetenv(name);
        }
    }
    ~WithoutEnvironment() {
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST(OpenScreen, WithoutADisplayAnInvisibleDriverCountsAsNoWindow) {
    const WithoutEnvironment no_display({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_FALSE(open_screen(800, 600, 32));
    EXPECT_FALSE(screen_failure_reason().empty());
    EXPECT_EQ(screen_info().width, 0);
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        keep_window_contents(true);
        ASSERT_TRUE(open_screen(800, 600, 32)) << screen_failure_reason();
        // The first cycles bring the black start frame, marked whole at opening.
        ASSERT_TRUE(wait_for_window_cycles(2));
    }
    void TearDown() override { close_screen(); }
};

TEST_F(ScreenTest, InfoAndStartPixels) {
    const ScreenInfo info = screen_info();
    EXPECT_EQ(info.width, 800);
    EXPECT_EQ(info.height, 600);
    EXPECT_EQ(info.depth_bits, 32);
    EXPECT_EQ(info.bytes_per_pixel, 4);
    EXPECT_EQ(info.pitch, 3200);
    EXPECT_EQ(info.driver_name, "dummy");
    EXPECT_FALSE(open_screen(800, 600, 32)) << "one screen at a time";

    lock_screen();
    Image* screen = locked_screen_image();
    for (int row = 0; row < 600; row += 599) {
        EXPECT_EQ(image_row(screen, row)[0], 0xFF000000u);
        EXPECT_EQ(image_row(screen, row)[799], 0xFF000000u);
    }
    unlock_screen(-1, -1);
    Image* image = create_image(3, 2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image_row(image, 1)[3], MASK_COLOUR) << "every pixel up to the pitch";
    destroy_image(image);
}

TEST_F(ScreenTest, OnlyMarkedLinesReachTheWindow) {
    fill_screen_rows(0, 599, 0xFF112233);
    lock_screen();
    lock_screen();  // a second lock does nothing
    unlock_screen(100, 199);
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(shown_at(5, 99), 0x000000u);
    EXPECT_EQ(shown_at(5, 100), 0x112233u);
    EXPECT_EQ(shown_at(799, 199), 0x112233u);
    EXPECT_EQ(shown_at(5, 200), 0x000000u);

    // Out-of-range lines are clipped; −1 stands for the first and the last line.
    lock_screen();
    unlock_screen(-1, 20);
    unlock_screen(590, 5000);  // without the lock: marks only
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(shown_at(0, 0), 0x112233u);
    EXPECT_EQ(shown_at(0, 20), 0x112233u);
    EXPECT_EQ(shown_at(0, 21), 0x000000u);
    EXPECT_EQ(shown_at(0, 599), 0x112233u);
}

TEST_F(ScreenTest, DrawingOnTheScreenMarksItsLinesAndLocksByItself) {
    Image* square = allocate_image(10, 10);
    ASSERT_TRUE(put_image(nullptr, 50, 300, square, BlitMode::copy));
    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_EQ(shown_at(50, 300), 0xFF00FFu);
    EXPECT_EQ(shown_at(59, 309), 0xFF00FFu);
    EXPECT_EQ(shown_at(60, 309), 0x000000u);
    destroy_image(square);
}

TEST_F(ScreenTest, TheLastFrameReachesTheWindowBeforeItCloses) {
    fill_screen_rows(0, 599, 0xFF445566);
    lock_screen();
    unlock_screen(-1, -1);
    close_screen();  // at once: the window thread has had no cycle since
    const WindowContents contents = window_contents();
    ASSERT_EQ(contents.pixels.size(), 800u * 600u);
    for (std::uint32_t pixel : contents.pixels) ASSERT_EQ(pixel, 0x445566u);
    ASSERT_TRUE(open_screen(800, 600, 32)) << "a screen opens again after closing";
}

TEST_F(ScreenTest, KeysAreReadWhileTheScreenIsLocked) {
    lock_screen();
    EXPECT_EQ(key_down(30), 0) << "the holder of the lock reads keys without waiting for itself";
    EXPECT_TRUE(read_key().empty());
    unlock_screen(-1, -1);
}

// While the program holds the screen, the window thread goes on taking in the window's events:
// it answers an expose by showing the window again, with the last whole frame and not the lines
// being drawn, and keeps the keys for the first cycle that gets the lock.
TEST_F(ScreenTest, WhileTheScreenIsHeldTheWindowRepaintsAndKeepsItsKeys) {
    fill_screen_rows(0, 599, 0xFF223344);
    lock_screen();
    unlock_screen(-1, -1);
    ASSERT_TRUE(wait_for_window_cycles(2));

    lock_screen();
    fill_screen_rows(0, 299, 0xFF999999);
    // The window thread may be about to start a cycle, which takes in events before it waits for
    // the lock; once it has answered the first expose it can only be waiting for the lock.
    for (int expose = 1; expose <= 2; ++expose) {
        const std::uint64_t presents = window_contents().presents;
        if (expose == 2) push_key(SDL_SCANCODE_A, SDLK_a, true);
        push_window_event(SDL_WINDOWEVENT_EXPOSED);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (window_contents().presents == presents && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const WindowContents shown = window_contents();
        EXPECT_GT(shown.presents, presents) << "no repaint while the screen was held, expose " << expose;
        ASSERT_EQ(shown.pixels.size(), 800u * 600u);
        EXPECT_EQ(std::count(shown.pixels.begin(), shown.pixels.end(), 0x223344u), 800 * 600) << "the last whole frame";
    }
    EXPECT_EQ(key_down(30), 0) << "keys reach the key table only with the lock";
    unlock_screen(-1, -1);

    ASSERT_TRUE(wait_for_window_cycles(2));
    EXPECT_NE(key_down(30), 0) << "the key taken in while the screen was held";
    EXPECT_EQ(shown_at(0, 0), 0x999999u);
    EXPECT_EQ(shown_at(0, 300), 0x223344u);
    release_key(SDL_SCANCODE_A, SDLK_a);
}

// A thread that locks and unlocks without pause must not starve the window thread: the window
// keeps presenting new frames and keys keep arriving.
TEST_F(ScreenTest, TightLockingLoopDoesNotStarveTheWindow) {
    std::atomic<bool> stop{false};
    std::atomic<bool> saw_key{false};
    std::atomic<std::uint32_t> frame{0};
    std::thread drawer([&] {
        while (!stop.load()) {
            lock_screen();
            const std::uint32_t number = frame.fetch_add(1) + 1;
            std::fill_n(image_row(locked_screen_image(), 0), 800, 0xFF000000 | (number & 0xFFFFFF));
            unlock_screen(0, 0);
            if (key_down(30) != 0) saw_key.store(true);
        }
    });

    const std::uint64_t presents_before = window_contents().presents;
    ASSERT_TRUE(wait_for_window_cycles(5));
    const std::uint32_t shown_first = shown_at(0, 0);
    hold_key(SDL_SCANCODE_A, SDLK_a);
    ASSERT_TRUE(wait_for_window_cycles(5));
    const std::uint32_t shown_later = shown_at(0, 0);
    for (int i = 0; i < 500 && !saw_key.load(); ++i) wait_for_window_cycles(1);
    stop.store(true);
    drawer.join();

    EXPECT_GT(window_contents().presents, presents_before + 5);
    EXPECT_NE(shown_first, shown_later) << "new frames keep reaching the window";
    EXPECT_TRUE(saw_key.load()) << "the key pressed during the loop was read";
}

}  // namespace
