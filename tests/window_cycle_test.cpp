#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// A window side that records what the cycle asks of it.
struct RecordingSide {
    std::vector<std::pair<int, int>> copied;
    int shows = 0;
    int pictures_asked = 0;
    std::vector<KeyInput> keys_to_give;
    PaddedPicture picture = picture_in(WindowPixels::Layout::rgba_bytes);

    WindowSide side() {
        return WindowSide{[] {},
                          [this](std::vector<KeyInput>& keys) {
                              keys.insert(keys.end(), keys_to_give.begin(), keys_to_give.end());
                              keys_to_give.clear();
                          },
                          [this](int first, int end) { copied.emplace_back(first, end); }, [this] { ++shows; },
                          [this] {
                              ++pictures_asked;
                              return picture.as(WindowPixels::Layout::rgba_bytes);
                          }};
    }
};

constexpr auto PERIOD = std::chrono::milliseconds(10);

TEST(WindowCycle, CopiesEveryRunOfMarkedLinesOnceAndPresentsOnlyWhatItCopied) {
    Screen screen(OwnedImage(allocate_image(4, 10)));
    RecordingSide recorder;
    WindowCycle cycle(screen, recorder.side(), PERIOD);

    // A new screen has every line marked.
    EXPECT_TRUE(cycle.run());
    EXPECT_EQ(recorder.copied, (std::vector<std::pair<int, int>>{{0, 10}}));
    EXPECT_EQ(recorder.shows, 1);

    // Nothing marked: nothing copied, nothing shown.
    recorder.copied.clear();
    EXPECT_TRUE(cycle.run());
    EXPECT_TRUE(recorder.copied.empty());
    EXPECT_EQ(recorder.shows, 1);

    // Two runs, one of them clipped at the bottom, and marks outside the screen ignored.
    screen.lock();
    screen.mark_lines(2, 3);
    screen.mark_lines(3, 4);
    screen.mark_lines(8, 20);
    screen.mark_lines(-5, -1);
    screen.unlock();
    EXPECT_TRUE(cycle.run());
    EXPECT_EQ(recorder.copied, (std::vector<std::pair<int, int>>{{2, 5}, {8, 10}}));
    EXPECT_EQ(recorder.shows, 2);

    // The marks were cleared by the copy.
    recorder.copied.clear();
    EXPECT_TRUE(cycle.run());
    EXPECT_TRUE(recorder.copied.empty());
}

TEST(WindowCycle, FeedsTheKeysItTookAndEndsWithTheCycleThatSeesTheStop) {
    Screen screen(OwnedImage(allocate_image(4, 4)));
    RecordingSide recorder;
    WindowCycle cycle(screen, recorder.side(), PERIOD);
    screen.lock();
    keyboard_reset();
    screen.unlock();

    KeyInput press;
    press.key_id = 4;
    press.pc_scancode = 30;  // A
    press.character = 'a';
    recorder.keys_to_give.push_back(press);
    EXPECT_TRUE(cycle.run());
    screen.lock();
    EXPECT_TRUE(key_code_held(30));
    EXPECT_EQ(typed_key_count(), 1);
    screen.unlock();

    // The stop, asked for with a line marked: the last cycle still copies it.
    screen.lock();
    screen.mark_lines(1, 1);
    screen.unlock();
    screen.request_stop();
    recorder.copied.clear();
    EXPECT_FALSE(cycle.run());
    EXPECT_EQ(recorder.copied, (std::vector<std::pair<int, int>>{{1, 2}}));
    screen.lock();
    keyboard_reset();
    screen.unlock();
}

TEST(WindowCycle, KeepsWhatEachLayoutShowsAsColourWordsAndCountsEveryPresent) {
    for (const auto layout : {WindowPixels::Layout::xrgb_words, WindowPixels::Layout::rgba_bytes}) {
        SCOPED_TRACE(layout == WindowPixels::Layout::xrgb_words ? "xrgb words" : "rgba bytes");
        Screen screen;
        const PaddedPicture picture = picture_in(layout);
        WindowCycle cycle(screen, WindowSide{{}, {}, {}, {}, [&] { return picture.as(layout); }}, PERIOD);
        keep_window_contents(true);
        int shows = 0;
        cycle.present([&] { ++shows; });
        cycle.present([&] { ++shows; });
        keep_window_contents(false);

        EXPECT_EQ(shows, 2);
        const WindowContents kept = window_contents();
        EXPECT_EQ(kept.presents, 2u);
        ASSERT_EQ(kept.width, PaddedPicture::WIDTH);
        ASSERT_EQ(kept.height, PaddedPicture::HEIGHT);
        ASSERT_EQ(kept.pixels.size(), std::size_t{PaddedPicture::WIDTH * PaddedPicture::HEIGHT});
        for (int i = 0; i < PaddedPicture::WIDTH * PaddedPicture::HEIGHT; ++i) EXPECT_EQ(kept.pixels[static_cast<std::size_t>(i)], expected_pixel(i)) << "pixel " << i;
    }
}

TEST(WindowCycle, TheSwitchesDecideWhetherToShowAndWhetherToCopy) {
    const struct {
        bool presenting, keeping;
    } switches[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& set : switches) {
        SCOPED_TRACE(testing::Message() << "presenting " << set.presenting << ", keeping " << set.keeping);
        Screen screen;
        RecordingSide recorder;
        WindowCycle cycle(screen, recorder.side(), PERIOD);
        // A copy kept before, which only a kept present may replace.
        keep_window_contents(true);
        cycle.present([] {});
        ASSERT_EQ(window_contents().presents, 1u);
        recorder.pictures_asked = 0;

        set_presenting(set.presenting);
        keep_window_contents(set.keeping);
        int shows = 0;
        cycle.present([&] { ++shows; });
        set_presenting(true);
        keep_window_contents(false);

        EXPECT_EQ(shows, set.presenting ? 1 : 0);
        EXPECT_EQ(recorder.pictures_asked, set.keeping ? 1 : 0) << "the picture is read only for a copy";
        EXPECT_EQ(window_contents().presents, set.keeping ? 2u : 1u) << "a present counts whether shown or not";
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
