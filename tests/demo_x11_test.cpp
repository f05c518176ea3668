// The built demo in a real X window, driven by XTEST key events, checked against a frame
// computed here independently of the demo's own code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/x11_session.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
constexpr int OVERLAY_BOTTOM = 80;

// The 24-bit bottom-up picture the build makes, read with no help from the demo's loader.
std::vector<std::uint32_t> read_background(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::uint32_t> pixels;
    if (bytes.size() < 54 + WIDTH * HEIGHT * 3) return pixels;
    const std::size_t offset = bytes[10] | bytes[11] << 8 | bytes[12] << 16;
    pixels.resize(WIDTH * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        const unsigned char* row = bytes.data() + offset + static_cast<std::size_t>(HEIGHT - 1 - y) * WIDTH * 3;
        for (int x = 0; x < WIDTH; ++x) pixels[y * WIDTH + x] = row[x * 3 + 2] << 16 | row[x * 3 + 1] << 8 | row[x * 3];
    }
    return pixels;
}

// The glow's alpha at (x, y) for a light with its picture's top-left at the origin.
unsigned glow_alpha(int x, int y, long intensity, double falloff) {
    const long long dx = x - 512;
    const long long dy = y - 512;
    const long long distance = llrintl(sqrtl(static_cast<long double>(dx * dx + dy * dy)) * falloff);
    if (distance >= intensity) return 0;
    return static_cast<unsigned>(std::min(intensity - distance, 255LL));
}

std::uint32_t blend(std::uint32_t d, std::uint32_t s, unsigned a) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = (d >> shift) & 0xFF;
        const int sc = (s >> shift) & 0xFF;
        const int difference = (sc - dc) * static_cast<int>(a);
        const int moved = difference >= 0 ? difference / 256 : -((-difference + 255) / 256);
        out |= static_cast<std::uint32_t>(dc + moved) << shift;
    }
    return out;
}

void hold_and_release(X11Session& x, const std::string& key, const char* seconds) {
    ASSERT_TRUE(x.xdotool({"keydown", key, "sleep", seconds, "keyup", key}));
}

TEST(DemoInX11, LitSceneKeysAndExit) {
    const std::vector<std::uint32_t> background = read_background(LIGHTDEMO_BINARY_DIR "/ow.bmp");
    ASSERT_EQ(background.size(), static_cast<std::size_t>(WIDTH * HEIGHT)) << "the build makes ow.bmp";

    X11Session x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    const pid_t demo = x.start_program(LIGHTDEMO_BINARY_DIR "/demo/lightdemo", LIGHTDEMO_BINARY_DIR);
    ASSERT_GT(demo, 0);
    const unsigned long window = x.find_window("lightdemo", std::chrono::seconds(20));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", std::to_string(window)}));

    // Enter once: the user light turns from red to green. Right held moves it away, Home held
    // with it brings it back; Space twice switches it off and on again.
    hold_and_release(x, "Return", "0.2");
    ASSERT_TRUE(x.xdotool({"keydown", "Right", "sleep", "0.3", "keydown", "Home", "sleep", "0.2", "keyup", "Right", "sleep", "0.2", "keyup", "Home"}));
    hold_and_release(x, "space", "0.2");
    hold_and_release(x, "space", "0.2");

    std::vector<std::uint32_t> expected(background);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int px = 0; px < WIDTH; ++px) {
            std::uint32_t& pixel = expected[y * WIDTH + px];
            pixel = blend(pixel, 0xFFFFFF, glow_alpha(px, y, 255, 0.5));
            pixel = blend(pixel, 0x00FF00, glow_alpha(px, y, 255, 1.0));
        }
    }

    int width = 0;
    int height = 0;
    int differing = -1;
    for (int attempt = 0; attempt < 100 && differing != 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::vector<std::uint32_t> shown = x.capture(window, width, height);
        if (width != WIDTH || height != HEIGHT) continue;
        differing = 0;
        for (int i = OVERLAY_BOTTOM * WIDTH; i < WIDTH * HEIGHT; ++i) differing += shown[i] != expected[i];
    }
    EXPECT_EQ(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
    EXPECT_EQ(differing, 0) << "pixels below the overlay that differ from the expected frame";

    hold_and_release(x, "Escape", "0.3");
    EXPECT_EQ(x.wait_for_exit(demo, std::chrono::seconds(20)), 0);
}

}  // namespace
