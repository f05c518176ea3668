#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/screen.h"
#include "platform/screen/window_cycle.h"
#include "platform/test_hooks.h"

namespace {

// A window side's picture of 3 × 2 pixels, each row padded past its pixels with bytes that a
// copy must not take.
struct PaddedPicture {
    static constexpr int WIDTH = 3;
    static constexpr int HEIGHT = 2;
    static constexpr std::size_t PITCH = 4 * WIDTH + 8;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(PITCH * HEIGHT, 0xEE);

    WindowPixels as(WindowPixels::Layout layout) const { return {layout, WIDTH, HEIGHT, bytes.data(), PITCH}; }
};

// Pixel i of the picture is 0x00RRGGBB with R = 0x10 + i, G = 0x40 + i, B = 0x80 + i.
std::uint32_t expected_pixel(int i) {
    return static_cast<std::uint32_t>(0x10 + i) << 16 | static_cast<std::uint32_t>(0x40 + i) << 8 | static_cast<std::uint32_t>(0x80 + i);
}

PaddedPicture picture_in(WindowPixels::Layout layout) {
    PaddedPicture picture;
    for (int y = 0; y < PaddedPicture::HEIGHT; ++y) {
        for (int x = 0; x < PaddedPicture::WIDTH; ++x) {
            const int i = y * PaddedPicture::WIDTH + x;
            std::uint8_t* at = picture.bytes.data() + static_cast<std::size_t>(y) * PaddedPicture::PITCH + 4 * static_cast<std::size_t>(x);
            const auto r = static_cast<std::uint8_t>(0x10 + i), g = static_cast<std::uint8_t>(0x40 + i), b = static_cast<std::uint8_t>(0x80 + i);
            if (layout == WindowPixels::Layout::rgba_bytes) {
                at[0] = r, at[1] = g, at[2] = b, at[3] = 0x77;
            } else {
                // A little-endian word 0xAARRGGBB with an alpha byte that is not shown.
                at[0] = b, at[1] = g, at[2] = r, at[3] = 0x77;
            }
        }
    }
    return picture;
}

// A window side with a picture and a window of its own, as a real side has: it copies the lines
// the cycle hands it from the screen into its picture, and a show puts its picture in the window.
// The tests look at what the window shows, as a user would.
struct FakeWindow {
    explicit FakeWindow(const Screen& screen)
        : screen(screen),
          picture(static_cast<std::size_t>(screen.image->width) * screen.image->height, 0),
          window(picture) {}

    const Screen& screen;
    std::vector<std::uint32_t> picture;
    std::vector<std::uint32_t> window;  // what the window shows
    std::vector<KeyInput> keys_to_give;

    CycleSteps steps() {
        const std::size_t width = screen.image->width;
        return CycleSteps{[] {},
                          [this](std::vector<KeyInput>& keys) {
                              keys.insert(keys.end(), keys_to_give.begin(), keys_to_give.end());
                              keys_to_give.clear();
                          },
                          [this, width](int first, int end) {
                              for (int line = first; line < end; ++line) {
                                  const std::uint32_t* row = image_row(screen.image.get(), line);
                                  std::copy(row, row + width, picture.begin() + static_cast<std::ptrdiff_t>(line * width));
                              }
                          },
                          [this] { window = picture; },
                          [this, width] {
                              return WindowPixels{WindowPixels::Layout::xrgb_words, static_cast<int>(width),
                                                  static_cast<int>(screen.image->height), picture.data(), width * 4};
                          }};
    }
    // The first pixel of window row `line`; every pixel of a row is alike here.
    std::uint32_t shown(int line) const { return window[static_cast<std::size_t>(line) * screen.image->width]; }
};

// Every pixel of screen line `line` becomes `colour`, with or without a mark.
void paint_line(Screen& screen, int line, std::uint32_t colour) {
    std::uint32_t* row = image_row(screen.image.get(), line);
    std::fill(row, row + screen.image->width, colour);
}

constexpr auto PERIOD = std::chrono::milliseconds(10);

TEST(WindowCycle, ShowsEveryMarkedLineAndOnlyThose) {
    Screen screen(OwnedImage(allocate_image(4, 10)));
    for (int line = 0; line < 10; ++line) paint_line(screen, line, 0x100 + static_cast<std::uint32_t>(line));
    FakeWindow fake(screen);
    WindowCycle cycle(screen, fake.steps(), PERIOD);

    // A new screen has every line marked.
    EXPECT_TRUE(cycle.run());
    for (int line = 0; line < 10; ++line) EXPECT_EQ(fake.shown(line), 0x100u + static_cast<std::uint32_t>(line)) << "line " << line;

    // Two runs, one of them clipped at the bottom, and marks outside the screen ignored; line 6
    // changed but is not marked.
    screen.lock();
    for (int line : {2, 3, 4, 6, 8, 9}) paint_line(screen, line, 0x200 + static_cast<std::uint32_t>(line));
    screen.mark_lines(2, 3);
    screen.mark_lines(3, 4);
    screen.mark_lines(8, 20);
    screen.mark_lines(-5, -1);
    screen.unlock();
    EXPECT_TRUE(cycle.run());
    for (int line = 0; line < 10; ++line) {
        const bool marked = (line >= 2 && line <= 4) || line >= 8;
        EXPECT_EQ(fake.shown(line), (marked ? 0x200u : 0x100u) + static_cast<std::uint32_t>(line)) << "line " << line;
    }

    // The marks were cleared by the copy: a change made since without a mark does not show.
    screen.lock();
    paint_line(screen, 2, 0x300);
    screen.unlock();
    EXPECT_TRUE(cycle.run());
    EXPECT_EQ(fake.shown(2), 0x202u);
}

TEST(WindowCycle, PresentsOnlyWhenItCopiedLines) {
    Screen screen(OwnedImage(allocate_image(4, 4)));
    FakeWindow fake(screen);
    WindowCycle cycle(screen, fake.steps(), PERIOD);
    keep_window_contents(true);
    EXPECT_TRUE(cycle.run());
    const std::uint64_t presents = window_contents().presents;
    // Nothing marked: no present, so the window is left as it was.
    EXPECT_TRUE(cycle.run());
    EXPECT_EQ(window_contents().presents, presents);
    screen.lock();
    screen.mark_lines(1, 1);
    screen.unlock();
    EXPECT_TRUE(cycle.run());
    EXPECT_EQ(window_contents().presents, presents + 1);
    keep_window_contents(false);
}

TEST(WindowCycle, FeedsTheKeysItTookAndEndsWithTheCycleThatSeesTheStop) {
    Screen screen(OwnedImage(allocate_image(4, 4)));
    FakeWindow fake(screen);
    WindowCycle cycle(screen, fake.steps(), PERIOD);
    screen.lock();
    keyboard_reset();
    screen.unlock();

    KeyInput press;
    press.key_id = 4;
    press.pc_scancode = 30;  // A
    press.character = 'a';
    fake.keys_to_give.push_back(press);
    EXPECT_TRUE(cycle.run());
    screen.lock();
    EXPECT_TRUE(key_code_held(30));
    std::string typed;
    EXPECT_TRUE(take_typed_key(typed));
    EXPECT_EQ(typed, "a");
    EXPECT_FALSE(take_typed_key(typed)) << "typed once";
    screen.unlock();

    // The stop, asked for with a line changed and marked: the last cycle still shows it.
    screen.lock();
    paint_line(screen, 1, 0xABCDEF);
    screen.mark_lines(1, 1);
    screen.unlock();
    screen.request_stop();
    EXPECT_FALSE(cycle.run());
    EXPECT_EQ(fake.shown(1), 0xABCDEFu);
    screen.lock();
    keyboard_reset();
    screen.unlock();
}

TEST(WindowCycle, KeepsWhatEachLayoutShowsAsColourWordsAndCountsEveryPresent) {
    for (const auto layout : {WindowPixels::Layout::xrgb_words, WindowPixels::Layout::rgba_bytes}) {
        SCOPED_TRACE(layout == WindowPixels::Layout::xrgb_words ? "xrgb words" : "rgba bytes");
        Screen screen;
        const PaddedPicture picture = picture_in(layout);
        WindowCycle cycle(screen, CycleSteps{{}, {}, {}, {}, [&] { return picture.as(layout); }}, PERIOD);
        keep_window_contents(true);
        cycle.present([] {});
        const std::uint64_t first = window_contents().presents;
        cycle.present([] {});
        keep_window_contents(false);

        const WindowContents kept = window_contents();
        EXPECT_EQ(kept.presents, first + 1);
        ASSERT_EQ(kept.width, PaddedPicture::WIDTH);
        ASSERT_EQ(kept.height, PaddedPicture::HEIGHT);
        ASSERT_EQ(kept.pixels.size(), std::size_t{PaddedPicture::WIDTH * PaddedPicture::HEIGHT});
        for (int i = 0; i < PaddedPicture::WIDTH * PaddedPicture::HEIGHT; ++i) EXPECT_EQ(kept.pixels[static_cast<std::size_t>(i)], expected_pixel(i)) << "pixel " << i;
    }
}

// Presenting off leaves the window as it was, and keeping off leaves the kept copy as it was.
TEST(WindowCycle, TheSwitchesDecideWhetherToShowAndWhetherToCopy) {
    const struct {
        bool presenting, keeping;
    } switches[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& set : switches) {
        SCOPED_TRACE(testing::Message() << "presenting " << set.presenting << ", keeping " << set.keeping);
        Screen screen(OwnedImage(allocate_image(4, 4)));
        FakeWindow fake(screen);
        WindowCycle cycle(screen, fake.steps(), PERIOD);
        // A copy kept before, which only a kept present may replace.
        keep_window_contents(true);
        cycle.present([] {});
        const std::uint64_t first = window_contents().presents;
        fake.picture.assign(fake.picture.size(), 0x123456);

        set_presenting(set.presenting);
        keep_window_contents(set.keeping);
        cycle.present([&] { fake.window = fake.picture; });
        set_presenting(true);
        keep_window_contents(false);

        EXPECT_EQ(fake.shown(0), set.presenting ? 0x123456u : 0u) << "what the window shows";
        const WindowContents kept = window_contents();
        EXPECT_EQ(kept.presents, set.keeping ? first + 1 : first) << "a present counts whether shown or not";
        ASSERT_FALSE(kept.pixels.empty());
        EXPECT_EQ(kept.pixels[0], set.keeping ? 0x123456u : 0u) << "the copy kept";
    }
}

// A test thread may still wait for cycles while the program's thread closes the screen: the wait
// ends, and it never touches the screen after the close has let it go (the sanitizer builds
// would see that).
TEST(WaitForWindowCycles, AWaitAcrossACloseEndsWithoutTheScreen) {
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(open_screen(64, 48, 32)) << screen_failure_reason();
        ASSERT_TRUE(wait_for_window_cycles(1));
        bool waited_whole = true;
        std::thread waiter([&] { waited_whole = wait_for_window_cycles(1 << 30); });
        ASSERT_TRUE(wait_for_window_cycles(1));
        close_screen();
        waiter.join();
        EXPECT_FALSE(waited_whole) << "round " << round;
        EXPECT_FALSE(wait_for_window_cycles(1)) << "no screen, no cycles";
    }
}

}  // namespace
