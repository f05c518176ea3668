#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "demo/light.h"
#include "demo/light_rebuild.h"
#include "platform/drawing/screen_target.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"

namespace {

// A Light needs an open screen; the dummy video driver gives one without a display.
class LightTest : public ::testing::Test {
protected:
    // The size matters to the tests: a light takes its view size from the screen, and the drawing
    // bounds of 800 and 600 below follow from it.
    void SetUp() override { ASSERT_TRUE(open_screen(800, 600, 32)) << screen_failure_reason(); }
    void TearDown() override { close_screen(); }
};

// Read through const images, as a put reads its source: a write access would forget the
// picture's transparent spans.
int rows_differing(const Light& a, const Light& b) {
    const Image* first = a.image.get();
    const Image* second = b.image.get();
    int differing = 0;
    for (int row = 0; row < LIGHT_SIDE; ++row) {
        differing += !std::equal(image_row(first, row), image_row(first, row) + LIGHT_SIDE, image_row(second, row));
    }
    return differing;
}

// Alpha is the top byte of a pixel.
std::uint32_t alpha_at(const Light& light, int column, int row) { return image_row(light.image.get(), row)[column] >> 24; }

TEST_F(LightTest, ConstructionSettingsAndWorkedPixels) {
    Light light;
    ASSERT_EQ(light.is_ready, 255);
    EXPECT_EQ(get_colour(light), 0xFFFFFFu);
    EXPECT_EQ(get_intensity(light), 255u);
    EXPECT_EQ(get_falloff(light), 0.5);
    EXPECT_EQ(light.is_on, 255);
    EXPECT_EQ(light.image->width, 1024u);
    EXPECT_EQ(light.image->height, 1024u);
    EXPECT_EQ(light.view_width, 800);
    EXPECT_EQ(light.view_height, 600);
    EXPECT_EQ(image_row(light.image.get(), 512)[512], MASK_COLOUR) << "the constructor does not build the picture";

    // Needed because no setter has changed anything yet, and so nothing has built the picture.
    rebuild(light);
    // Alpha is the intensity minus distance times falloff, rounded to nearest with halves going to
    // even, and not below 0. At column 515 the distance is 3, 1.5 rounds to 2, and 255 - 2 is
    // 0xFD. At 517, 2.5 also rounds to 2, while at 519, 3.5 rounds to 4 and gives 0xFB. At 1021,
    // 254.5 rounds to 254 and leaves 1.
    const struct {
        int column, row;
        std::uint32_t word;
    } worked[] = {
        {512, 512, 0xFFFFFFFF}, {513, 512, 0xFFFFFFFF}, {514, 512, 0xFEFFFFFF}, {515, 512, 0xFDFFFFFF},
        {516, 512, 0xFDFFFFFF}, {517, 512, 0xFDFFFFFF}, {519, 512, 0xFBFFFFFF}, {1021, 512, 0x01FFFFFF},
        {1022, 512, 0x00FFFFFF}, {0, 0, 0x00FFFFFF}, {512, 515, 0xFDFFFFFF}, {509, 512, 0xFDFFFFFF},
    };
    for (const auto& pixel : worked) {
        EXPECT_EQ(image_row(light.image.get(), pixel.row)[pixel.column], pixel.word) << pixel.column << "," << pixel.row;
    }
}

// There is no call to rebuild: the setters do it. The falloff has to be raised first, because an
// intensity of 505 would be refused at the initial 0.5.
TEST_F(LightTest, UserLightStartAndBrightCore) {
    Light light;
    set_falloff(light, 1.0);
    set_colour(light, 0xFF0000);
    // Column 612 is 100 pixels from the centre, so alpha is 255 - 100 = 155.
    EXPECT_EQ(image_row(light.image.get(), 512)[612], 155u << 24 | 0xFF0000);
    EXPECT_EQ(alpha_at(light, 512 + 255, 512), 0u);
    EXPECT_EQ(alpha_at(light, 512 + 254, 512), 1u);

    // An intensity above 255 widens the full-alpha core, as alpha is capped at 255: at distance
    // 250, 505 - 250 = 255, and one pixel further it starts to fall. It reaches 0 at distance 505.
    set_intensity(light, 505);
    ASSERT_EQ(get_intensity(light), 505u);
    EXPECT_EQ(alpha_at(light, 512 + 250, 512), 255u);
    EXPECT_EQ(alpha_at(light, 512 + 251, 512), 254u);
    EXPECT_EQ(alpha_at(light, 512, 512 - 504), 1u);
    EXPECT_EQ(alpha_at(light, 512, 512 - 505), 0u);
}

// The falloff must lie strictly between 0.1 and 6.0, and the glow must fit in the picture:
// intensity divided by falloff may be 511 but not 512. So 256 at 0.5 fails, as 256 / 0.5 = 512,
// and 255 at 0.49 fails at about 520. A refused call leaves both settings as they were.
TEST_F(LightTest, SettersAcceptAndRefuseAtTheirLimits) {
    Light light;
    rebuild(light);
    // Each row is applied to the light as left by the rows before it.
    const struct {
        const char* what;
        void (*apply)(Light&);
        // The settings expected after the step, not those asked for, so a refused step repeats the
        // values of the row before.
        std::uint32_t intensity;
        double falloff;
    } steps[] = {
        {"256 at falloff 0.5 is too large", [](Light& l) { set_intensity(l, 256); }, 255, 0.5},
        {"0.49 at intensity 255 is too wide", [](Light& l) { set_falloff(l, 0.49); }, 255, 0.5},
        {"6.0 is outside the range", [](Light& l) { set_falloff(l, 6.0); }, 255, 0.5},
        {"0.1 is outside the range", [](Light& l) { set_falloff(l, 0.1); }, 255, 0.5},
        {"not a number is refused", [](Light& l) { set_falloff(l, std::nan("")); }, 255, 0.5},
        {"infinity is refused", [](Light& l) { set_falloff(l, INFINITY); }, 255, 0.5},
        {"5.9 is accepted", [](Light& l) { set_falloff(l, 5.9); }, 255, 5.9},
        {"back to 1.0", [](Light& l) { set_falloff(l, 1.0); }, 255, 1.0},
        {"511 at falloff 1.0 fits exactly", [](Light& l) { set_intensity(l, 511); }, 511, 1.0},
        {"512 at falloff 1.0 is too large", [](Light& l) { set_intensity(l, 512); }, 511, 1.0},
        {"lowering to 0 is always accepted", [](Light& l) { set_intensity(l, 0); }, 0, 1.0},
        {"to 5", [](Light& l) { set_intensity(l, 5); }, 5, 1.0},
        {"a wrapped 5 - 10 is refused", [](Light& l) { set_intensity(l, 5u - 10u); }, 5, 1.0},
        {"the largest unsigned value is refused", [](Light& l) { set_intensity(l, 0xFFFFFFFFu); }, 5, 1.0},
    };
    for (const auto& step : steps) {
        step.apply(light);
        EXPECT_EQ(get_intensity(light), step.intensity) << step.what;
        // An exact comparison works because an accepted falloff is kept unchanged. It would also
        // expose a stored NaN, which equals nothing.
        EXPECT_EQ(get_falloff(light), step.falloff) << step.what;
        EXPECT_EQ(light.image->width, 1024u) << step.what;
        EXPECT_EQ(get_x(light), 0) << step.what;
    }
}

TEST_F(LightTest, SettersRebuildOnlyOnARealChange) {
    Light light;
    rebuild(light);
    set_colour(light, 0xAB123456);
    EXPECT_EQ(get_colour(light), 0x123456u) << "the top eight bits are cleared";
    EXPECT_EQ(image_row(light.image.get(), 512)[512], 0xFF123456u);

    // A rebuild would overwrite this marker; an equal setting must leave it.
    image_row(light.image.get(), 0)[0] = 0x12345678;
    // Differs from the first colour only in the top eight bits, so the setter has to clear them
    // before it compares, or this call would rebuild.
    set_colour(light, 0xFF123456);
    set_intensity(light, 255);
    set_falloff(light, 0.5);
    // The position is not part of the picture, so moving the light must not rebuild it either.
    set_x(light, 40);
    set_y(light, -7);
    EXPECT_EQ(image_row(light.image.get(), 0)[0], 0x12345678u);
    EXPECT_EQ(get_x(light), 40);
    EXPECT_EQ(get_y(light), -7);
}

// Every screen pixel black, drawn at once.
void clear_screen() {
    ScreenLockScope locked;
    Image* screen = locked_screen_image();
    for (int row = 0; row < static_cast<int>(screen->height); ++row) std::fill_n(image_row(screen, row), screen->width, 0xFF000000);
}

std::uint32_t screen_pixel(int x, int y) {
    ScreenLockScope locked;
    return image_row(locked_screen_image(), y)[x];
}

TEST_F(LightTest, OnOffAndWhatReachesTheScreen) {
    Light light;
    set_colour(light, 0x00FF00);

    // Whether draw put the picture shows on the screen at the picture's centre.
    auto drew_at = [&](int x, int y) {
        clear_screen();
        set_x(light, x);
        set_y(light, y);
        draw(light);
        return screen_pixel(x + 512, y + 512) != 0xFF000000;
    };
    EXPECT_TRUE(drew_at(0, 0));
    EXPECT_TRUE(drew_at(-400, -300));

    // Far up and left only the picture's bottom-right corner reaches the screen.
    auto corner_drawn = [&](int x, int y) {
        clear_screen();
        image_row(light.image.get(), 1023)[1023] = 0xFF0000FF;
        set_x(light, x);
        set_y(light, y);
        draw(light);
        const bool drawn = screen_pixel(x + 1023, y + 1023) == 0xFF0000FE;
        rebuild(light);
        return drawn;
    };
    EXPECT_TRUE(corner_drawn(-1023, -1018));
    EXPECT_TRUE(corner_drawn(-1018, -1023));

    toggle(light);
    EXPECT_EQ(light.is_on, 0);
    EXPECT_FALSE(drew_at(0, 0)) << "off: nothing drawn";
    toggle(light);
    EXPECT_EQ(light.is_on, 255);
    turn_off(light);
    EXPECT_EQ(light.is_on, 0);
    turn_on(light);
    EXPECT_TRUE(drew_at(0, 0));
}

// Whether draw on the screen at (x, y) puts the picture, where nothing of it would show: only
// its turn at the screen lock tells. This thread holds the lock, with the window thread queued
// behind it (each of its cycles waits there with one ticket); another thread draws and either
// queues too or finishes without the lock.
bool draw_asks_for_the_screen(Light& light, int x, int y) {
    set_x(light, x);
    set_y(light, y);
    // Taken before the drawer starts, and the wait below lasts until the window thread is queued
    // as well. With these two counted, a third taker can only be the drawer.
    lock_screen();
    while (screen_lock_takers() < 2) std::this_thread::yield();
    // Atomic because the drawer writes it while this thread polls it.
    std::atomic<bool> done{false};
    std::thread drawer([&] {
        draw(light);
        done.store(true);
    });
    // One of the two must happen: a draw that skips the screen finishes and sets done, while one
    // that wants the screen stays queued, because this thread still holds the lock.
    bool asked = false;
    while (!done.load() && !asked) asked = screen_lock_takers() > 2;
    // Must come before the join; a drawer waiting for the lock would otherwise never finish.
    unlock_screen(-1, -1);
    drawer.join();
    return asked;
}

TEST_F(LightTest, DrawPutsUpToAWholePictureOffTheScreen) {
    Light light;
    rebuild(light);
    const struct {
        int x, y;
        bool puts;
    } edges[] = {
        {-1024, 0, true}, {-1025, 0, false}, {0, -1024, true}, {0, -1025, false}, {-1024, -1024, true}, {-1025, -1024, false},
        // On the screen's right and bottom bounds it puts although nothing would show.
        {800, 0, true}, {801, 0, false}, {0, 600, true}, {0, 601, false},
    };
    for (const auto& edge : edges) {
        EXPECT_EQ(draw_asks_for_the_screen(light, edge.x, edge.y), edge.puts) << "at (" << edge.x << ", " << edge.y << ")";
    }
}

TEST_F(LightTest, DestroyedLightDoesNothing) {
    clear_screen();
    Light light;
    rebuild(light);
    // The glow's full-alpha centre at (32, 32), so that a draw would show there.
    set_x(light, 32 - 512);
    set_y(light, 32 - 512);
    destroy(light);

    EXPECT_EQ(light.is_ready, 0);
    EXPECT_EQ(light.image, nullptr) << "the picture is released";
    EXPECT_EQ(get_intensity(light), 0u);
    EXPECT_EQ(get_colour(light), 0u);
    EXPECT_EQ(get_x(light), 0);
    EXPECT_EQ(get_y(light), 0);
    EXPECT_EQ(get_falloff(light), 0.0);
    set_intensity(light, 100);
    set_falloff(light, 1.0);
    set_colour(light, 0x123456);
    set_x(light, 5);
    set_y(light, 5);
    toggle(light);
    turn_on(light);
    EXPECT_EQ(light.intensity, 0u);
    EXPECT_EQ(light.falloff, 0.5) << "destroy leaves falloff; setters must not change it";
    EXPECT_EQ(light.colour, 0u);
    EXPECT_EQ(light.x, 32 - 512);
    EXPECT_EQ(light.y, 32 - 512);
    EXPECT_EQ(light.is_on, 0);
    draw(light);
    rebuild(light);
    rebuild_per_pixel(light);
    EXPECT_EQ(screen_pixel(32, 32), 0xFF000000u) << "draw puts nothing";

    destroy(light);
    EXPECT_EQ(light.is_ready, 0) << "a second destroy changes nothing";
    EXPECT_EQ(light.image, nullptr);
}

// Uses TEST and not the fixture, so no screen is open when the light is constructed. The getter
// gives 0.0, neither the initial 0.5 nor the 1.0 just passed.
TEST(LightWithoutScreen, IsNotReadyAndDoesNothing) {
    Light light;
    EXPECT_EQ(light.image, nullptr);
    EXPECT_EQ(light.is_ready, 0);
    rebuild(light);
    draw(light);
    set_falloff(light, 1.0);
    EXPECT_EQ(get_falloff(light), 0.0);
}

// Every rebuild kernel this processor runs must give the plain per-pixel picture bit for bit,
// including settings where single or double arithmetic alone would round some distances
// differently, and settings the setters never accept (built through light_alpha throughout).
struct PictureSetting {
    std::uint32_t intensity;
    double falloff;
    std::uint32_t colour;
};

// Both lights take the setting directly, without the setters' checks.
void set_both(Light& first, Light& second, const PictureSetting& setting) {
    for (Light* light : {&first, &second}) {
        light->intensity = setting.intensity;
        light->falloff = setting.falloff;
        light->colour = setting.colour;
    }
}

// Both ways of making the quadrant rows, whichever this machine's rebuild takes.
constexpr QuadrantWay BOTH_WAYS[] = {QuadrantWay::octant_then_transposed, QuadrantWay::whole_where_expanded};

const char* way_name(QuadrantWay way) {
    return way == QuadrantWay::octant_then_transposed ? ", octant then transposed" : ", whole rows where expanded";
}

// A rebuild after a rebuild writes only where the light's old or new glow reaches, as the picture
// holds its colour at alpha 0 everywhere else: after every step of a walk through the settings
// (the glow growing, shrinking, moving in and out of the corners, a new colour, nothing at all)
// the picture equals one built pixel by pixel, with every kernel. A pixel written through
// image_row, outside any glow, is mended by the next rebuild.
TEST_F(LightTest, RebuildsOneAfterAnotherEqualPlainComputation) {
    const PictureSetting walk[] = {
        {255, 1.0, 0xFF0000}, {255, 1.1, 0xFF0000}, {255, 0.9, 0xFF0000}, {255, 0.5, 0xFF0000}, {255, 2.0, 0xFF0000},
        {255, 0.3, 0xFF0000}, {100, 0.3, 0xFF0000}, {0, 1.0, 0xFF0000},   {255, 1.0, 0xFF0000}, {255, 1.0, 0x00FF00},
        {505, 1.0, 0x00FF00}, {255, 5.9, 0x00FF00}, {3000, 5.99, 0x00FF00}, {255, 1.0, 0x00FF00},
    };
    for (const QuadrantWay way : BOTH_WAYS) {
        for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
            Light plain;
            Light fast;
            int step = 0;
            for (const auto& setting : walk) {
                set_both(fast, plain, setting);
                rebuild_per_pixel(plain);
                rebuild_with(fast, kernel, way);
                EXPECT_EQ(rows_differing(fast, plain), 0) << kernel.name << way_name(way) << ", step " << step
                                                          << ": intensity " << setting.intensity << ", falloff " << setting.falloff;
                if (step == 3) image_row(fast.image.get(), 1023)[0] = 0xFF123456;
                ++step;
            }
        }
    }
}

TEST_F(LightTest, EveryRebuildKernelEqualsPlainComputation) {
    const PictureSetting settings[] = {
        {255, 0.5, 0xFFFFFF},    {255, 1.0, 0xFF0000}, {255, 0.7000000000000001, 0x00FF00}, {100, 0.3, 0x0000FF},
        {505, 1.0, 0x123456},    {511, 1.0, 0xFFFFFF}, {5, 1.0, 0xFF00FF},                  {0, 1.0, 0x00FFFF},
        {255, 5.9, 0xFFFF00},    {3000, 5.99, 0x000000}, {1, 0.1000000000000001, 0x808080},  {255, 0.5000000000000001, 0x0F0F0F},
        {256, 0.5, 0xABCDEF},    {255, 0.6, 0x010203},   {355, 0.7, 0x102030},               {1, 5.999999999999999, 0xFFFFFF},
        {100000, 0.001, 0x445566}, {7, std::nan(""), 0x778899}, {9, -1.0, 0x112233},        {0xFFFFFFFF, 1.0, 0x223344},
        // The largest distances the kernels take: a thin ring near the picture's corner, and the
        // widest falloff, where every pixel past the ring is far beyond the intensity.
        {1u << 20, 1747.6, 0x556677}, {1u << 20, 0x1p16, 0x667788},
    };
    ASSERT_FALSE(runnable_rebuild_kernels().empty());
    EXPECT_STREQ(runnable_rebuild_kernels().front().name, "portable");
    Light plain;
    Light fast;
    for (const auto& setting : settings) {
        set_both(fast, plain, setting);
        rebuild_per_pixel(plain);
        for (const QuadrantWay way : BOTH_WAYS) {
            for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
                // A picture the last rebuild did not write: rebuild must write every pixel.
                for (int row = 0; row < 1024; ++row) std::fill_n(image_row(fast.image.get(), row), 1024, 0x5A5A5A5Au);
                rebuild_with(fast, kernel, way);
                EXPECT_EQ(rows_differing(fast, plain), 0) << kernel.name << way_name(way) << ": rows differing at intensity "
                                                          << setting.intensity << ", falloff " << setting.falloff;
            }
        }
    }
    // At a setting with a visible glow, over a picture that no kernel wrote.
    for (Light* light : {&fast, &plain}) {
        light->intensity = 255;
        light->falloff = 1.0;
        light->colour = 0x00FF00;
    }
    rebuild_per_pixel(plain);
    for (int row = 0; row < 1024; ++row) std::fill_n(image_row(fast.image.get(), row), 1024, 0x5A5A5A5Au);
    rebuild(fast);
    EXPECT_EQ(rows_differing(fast, plain), 0) << "rows differing: rebuild uses a kernel of the list";
}

}  // namespace

// The block is 16 by 16 bytes inside buffers of a wider pitch, at column 3 in the source and
// column 5 in the destination, so neither starts at the beginning of a row.
TEST(RebuildKernels, TransposeEveryBlockExactlyAndNothingElse) {
    constexpr std::int32_t PITCH = 576;
    std::vector<std::uint8_t> from(16 * PITCH);
    // The second term keeps rows distinct. With i * 7 alone, each row would differ from the one
    // above by 576 * 7 = 4032, which is 192 modulo 256, and the pattern would repeat every four
    // rows.
    for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 7 + i / PITCH * 13);
    for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
        std::vector<std::uint8_t> to(16 * PITCH, 0xA5);
        // Away from the start, so a store before the block would show.
        kernel.transpose_block(from.data() + 3, to.data() + 5, PITCH);
        for (std::int32_t row = 0; row < 16; ++row) {
            for (std::int32_t column = 0; column < PITCH; ++column) {
                const bool inside = column >= 5 && column < 21;
                // Rows and columns swap: row 2, column 6 of the result comes from row 1, column 3
                // + 2 = 5 of the source. Outside the block the filler must survive.
                const std::uint8_t expected = inside ? from[static_cast<std::size_t>(column - 5) * PITCH + 3 + row] : 0xA5;
                ASSERT_EQ(to[static_cast<std::size_t>(row) * PITCH + column], expected)
                    << kernel.name << " at row " << row << ", column " << column;
            }
        }
    }
}

TEST(RebuildKernels, ExpandEveryRowShape) {
    constexpr std::uint32_t COLOUR = 0xC0FFEE;
    for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
        for (const std::int32_t width : {1, 2, 15, 16, 17, 31, 32, 33, 48, 63, 100, 1024}) {
            for (const std::int32_t centre_x : {0, 1, 15, 16, 17, width / 2, (width + 1) / 2, width - 17, width - 16, width - 1}) {
                if (centre_x < 0 || centre_x >= width) continue;
                const std::int32_t reach = std::max(centre_x, width - 1 - centre_x);
                std::vector<std::uint8_t> alpha(static_cast<std::size_t>(reach) + 1);
                for (std::size_t dx = 0; dx < alpha.size(); ++dx) alpha[dx] = static_cast<std::uint8_t>(dx * 37 + 5);
                // Both ways of storing, on a row that starts on a cache line and on one that does not
                for (const bool around_caches : {false, true}) {
                    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
                        // Past the row, so that a store beyond it would show.
                        alignas(64) static std::uint32_t pixels[1024 + 32];
                        std::fill(std::begin(pixels), std::end(pixels), 0xDEADBEEF);
                        std::uint32_t* const row = pixels + offset;
                        (around_caches ? kernel.expand_row_around_caches : kernel.expand_row)(row, alpha.data(), width, centre_x, COLOUR);
                        if (around_caches) finish_stores_around_caches();
                        for (std::int32_t column = 0; column < width + 16; ++column) {
                            const auto dx = static_cast<std::size_t>(std::abs(column - centre_x));
                            const std::uint32_t expected =
                                column >= width ? 0xDEADBEEF : static_cast<std::uint32_t>(alpha[dx]) << 24 | COLOUR;
                            ASSERT_EQ(row[column], expected) << kernel.name << (around_caches ? " around the caches" : "")
                                                             << ": width " << width << ", centre " << centre_x
                                                             << ", offset " << offset << ", column " << column;
                        }
                    }
                }
            }
        }
    }
}
