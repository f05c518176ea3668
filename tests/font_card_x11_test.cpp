// The font test card in a real X window: every glyph must reach the window exactly.

#include <gtest/gtest.h>

#include <thread>

#include "platform/font.h"
#include "tests/support/x11_session.h"
#include "tools/font_card.h"

namespace {

// Pixels of the card's glyph grid that differ from the font: white where a glyph bit is set,
// black elsewhere.
int grid_differences(const std::vector<std::uint32_t>& pixels, int width) {
    int differing = 0;
    for (int c = 0; c < 256; ++c) {
        for (int row = 0; row < GLYPH_SIZE; ++row) {
            for (int column = 0; column < GLYPH_SIZE; ++column) {
                const bool set = (FONT_GLYPHS[c][row] & (0x80 >> column)) != 0;
                const std::uint32_t shown = pixels[static_cast<std::size_t>(card_glyph_y(c) + row) * width + card_glyph_x(c) + column];
                differing += shown != (set ? 0xFFFFFFu : 0x000000u);
            }
        }
    }
    return differing;
}

TEST(FontCard, EveryGlyphReachesARealWindowAndEscapeEndsIt) {
    X11Session x;
    ASSERT_TRUE(x.started()) << "Xvfb did not start";
    const pid_t card = x.start_program(LIGHTDEMO_BINARY_DIR "/tools/font_card", LIGHTDEMO_BINARY_DIR);
    ASSERT_GT(card, 0);
    const unsigned long window = x.find_window("font_card", std::chrono::seconds(20));
    ASSERT_NE(window, 0u) << "no window titled font_card";

    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    int differing = -1;
    // The window thread presents within a few of its 10 ms cycles; allow a slow machine more.
    for (int attempt = 0; attempt < 200 && differing != 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixels = x.capture(window, width, height);
        if (width == CARD_WIDTH && height == CARD_HEIGHT) differing = grid_differences(pixels, width);
    }
    EXPECT_EQ(width, CARD_WIDTH);
    EXPECT_EQ(height, CARD_HEIGHT);
    EXPECT_EQ(differing, 0);

    ASSERT_TRUE(x.xdotool({"windowfocus", "--sync", std::to_string(window)}));
    // Without --window xdotool types through XTEST, as a real keyboard would.
    ASSERT_TRUE(x.xdotool({"keydown", "Escape", "sleep", "0.3", "keyup", "Escape"}));
    EXPECT_EQ(x.wait_for_exit(card, std::chrono::seconds(20)), 0);
}

}  // namespace
