// The font test card in a real X window: every glyph must reach the window exactly.

#include <gtest/gtest.h>

#include <thread>

#include "platform/font.h"
#include "platform/text/font_glyphs.h"
#include "testing/x11_session.h"
#include "tools/generators/font_card.h"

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
    const unsigned long window = x.wait_for_program_window(card, std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << "the card's window did not settle: " << x.report(card);

    int width = 0;
    int height = 0;
    int differing = -1;
    // The window shows a first frame already; the whole card follows within a few cycles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (differing != 0 && std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::uint32_t> pixels = x.capture(window, width, height);
        if (width == CARD_WIDTH && height == CARD_HEIGHT) differing = grid_differences(pixels, width);
        if (differing != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(width, CARD_WIDTH);
    EXPECT_EQ(height, CARD_HEIGHT);
    EXPECT_EQ(differing, 0) << x.report(card);

    EXPECT_EQ(x.program_windows(card), std::vector<unsigned long>{window}) << x.report(card);
    ASSERT_TRUE(x.focus(window)) << x.report(card);
    // Without --window xdotool types through XTEST, as a real keyboard would.
    EXPECT_EQ(x.hold_key_until_exit(card, "Escape", std::chrono::seconds(30)), 0) << x.report(card);
}

}  // namespace
