// Drawing on the locked screen is recorded and run at the unlock, band by band over several
// threads; drawing at once stays the reference. Every scene here is drawn both ways, from the
// same start, and must leave the same pixels, line marks and results.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/drawing/recorded_drawing.h"
#include "platform/drawing/screen_target.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/row_bands.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"
#include "testing/demo_run.h"
#include "testing/patterned_image.h"

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

// What one way of drawing left.
struct Outcome {
    std::vector<std::uint32_t> screen;
    std::vector<std::uint8_t> marks;  // the line marks the drawing made, read before any pixel
    std::vector<bool> results;
    std::vector<std::uint32_t> spare;  // an image the drawing may also have drawn on
};

// Everything a script may draw from or on; made afresh for each way.
struct Resources {
    std::vector<OwnedImage> sources;
    OwnedImage spare;
    std::vector<bool> results;
};

using Script = std::function<void(Resources&)>;

// The sources of every script: as large as the screen and larger (so that a put spans many
// bands), wider, taller, small and a single pixel.
Resources make_resources() {
    Resources resources;
    const int sizes[][2] = {{800, 600}, {400, 300}, {300, 700}, {1024, 64}, {17, 5}, {1, 1}, {900, 650}};
    std::uint32_t seed = 1;
    for (const auto& size : sizes) resources.sources.push_back(patterned_image(size[0], size[1], seed++));
    resources.spare = patterned_image(120, 90, 99);
    return resources;
}

std::vector<std::uint32_t> pixel_block(const Image* image) {
    const std::uint32_t* first = image_row(image, 0);
    return {first, first + image->pitch / 4 * image->height};
}

class RecordedDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(open_screen(SCREEN_WIDTH, SCREEN_HEIGHT, 32)) << screen_failure_reason();
        base_ = patterned_image(SCREEN_WIDTH, SCREEN_HEIGHT, 7);
    }
    void TearDown() override {
        set_screen_drawing_recorded(true);
        close_screen();
    }

    // Runs `script` on the locked screen from the same start, recorded or at once.
    Outcome draw(const Script& script, bool recorded) {
        set_screen_drawing_recorded(recorded);
        Resources resources = make_resources();
        EXPECT_TRUE(put_image(nullptr, 0, 0, base_.get(), BlitMode::copy));  // not locked: at once
        lock_screen();
        take_screen_line_marks();
        script(resources);
        Outcome outcome;
        outcome.marks = take_screen_line_marks();
        unlock_screen(0, 0);
        {
            ScreenLockScope locked;
            outcome.screen = pixels_of(*locked_screen_image());
        }
        outcome.results = resources.results;
        outcome.spare = pixel_block(resources.spare.get());
        set_screen_drawing_recorded(true);
        return outcome;
    }

    // Both ways must agree; the first differing pixel is named.
    void expect_same_both_ways(const Script& script, const std::string& what) {
        const Outcome immediate = draw(script, false);
        const Outcome recorded = draw(script, true);
        EXPECT_EQ(recorded.results, immediate.results) << what;
        EXPECT_EQ(recorded.marks, immediate.marks) << what;
        EXPECT_EQ(recorded.spare, immediate.spare) << what;
        ASSERT_EQ(recorded.screen.size(), immediate.screen.size());
        const auto differ = std::mismatch(recorded.screen.begin(), recorded.screen.end(), immediate.screen.begin());
        if (differ.first != recorded.screen.end()) {
            const auto at = differ.first - recorded.screen.begin();
            ADD_FAILURE() << what << ": pixel (" << at % SCREEN_WIDTH << ", " << at / SCREEN_WIDTH << ") is "
                          << std::hex << *differ.first << " recorded, " << *differ.second << " at once";
        }
        // A scene that changed nothing would compare equal whatever the recording did.
        EXPECT_NE(immediate.screen, pixels_of(*base_)) << what;
    }

    OwnedImage base_;
};

// A random scene: puts in both modes and text, at places that clip on every edge, some off the
// screen altogether, some at halves that round away from zero, and a few bad arguments.
Script random_scene(std::uint32_t seed) {
    return [seed](Resources& resources) {
        std::mt19937 random(seed);
        const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        // The first put always lands on the screen, so that no scene leaves it as it was.
        const Image* first = resources.sources[static_cast<std::size_t>(between(0, 6))].get();
        resources.results.push_back(put_image(nullptr, between(1 - static_cast<int>(first->width), SCREEN_WIDTH - 1),
                                              between(1 - static_cast<int>(first->height), SCREEN_HEIGHT - 1), first,
                                              between(0, 1) == 0 ? BlitMode::copy : BlitMode::alpha));
        const int operations = between(0, 40);
        for (int i = 0; i < operations; ++i) {
            const Image* source = resources.sources[static_cast<std::size_t>(between(0, 6))].get();
            const int width = static_cast<int>(source->width);
            const int height = static_cast<int>(source->height);
            double x = between(-width - 8, SCREEN_WIDTH + 8);
            double y = between(-height - 8, SCREEN_HEIGHT + 8);
            switch (between(0, 9)) {
            case 0: x = std::numeric_limits<double>::quiet_NaN(); break;
            case 1: y += 0.5; x -= 0.5; break;
            case 2: x = between(0, 1) == 0 ? 0 : SCREEN_WIDTH - width; break;
            case 3: y = between(0, 1) == 0 ? 0 : SCREEN_HEIGHT - height; break;
            default: break;
            }
            const int kind = between(0, 20);
            if (kind < 8) {
                resources.results.push_back(put_image(nullptr, x, y, source, BlitMode::alpha));
            } else if (kind < 13) {
                resources.results.push_back(put_image(nullptr, x, y, source, BlitMode::copy));
            } else if (kind < 19) {
                std::string bytes(static_cast<std::size_t>(between(0, 120)), '\0');
                for (char& byte : bytes) byte = static_cast<char>(between(0, 255));
                const double text_x = between(-200, SCREEN_WIDTH + 4);
                const double text_y = between(-10, SCREEN_HEIGHT + 2);
                resources.results.push_back(draw_text(nullptr, text_x, text_y, Text::owning(std::move(bytes))));
            } else if (kind == 19) {
                resources.results.push_back(put_image(nullptr, x, y, source, static_cast<BlitMode>(5)));
            } else {
                resources.results.push_back(put_image(nullptr, x, y, nullptr, BlitMode::alpha));
            }
        }
    };
}

TEST_F(RecordedDrawingTest, RandomScenesEqualDrawingAtOnce) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        expect_same_both_ways(random_scene(seed), "random scene " + std::to_string(seed));
    }
}

// The demo's own frame: background, two lights, the overlay's lines.
TEST_F(RecordedDrawingTest, AFrameLikeTheDemosEqualsDrawingAtOnce) {
    expect_same_both_ways(
        [](Resources& resources) {
            resources.results.push_back(put_image(nullptr, 0, 0, resources.sources[0].get(), BlitMode::copy));
            resources.results.push_back(put_image(nullptr, -512 + 400, -512 + 300, resources.sources[6].get(), BlitMode::alpha));
            resources.results.push_back(put_image(nullptr, -300, -200, resources.sources[0].get(), BlitMode::alpha));
            for (int line = 0; line < 7; ++line) {
                resources.results.push_back(draw_text(nullptr, 8, 8 + 10 * line, Text::owning("Intensity: 255 Falloff: 1")));
            }
        },
        "frame");
}

// What the program may do between a recorded put and the unlock: every one of these touches
// pixels that a recorded operation reads or writes, so the recording must run before it.
TEST_F(RecordedDrawingTest, TouchingPixelsBeforeTheUnlockSeesTheProgramsOrder) {
    const auto put_source = [](Resources& resources, std::size_t index, double x, double y) {
        resources.results.push_back(put_image(nullptr, x, y, resources.sources[index].get(), BlitMode::alpha));
    };
    const struct {
        const char* what;
        Script script;
    } cases[] = {
        {"the source destroyed, and its memory given to a new image",
         [&](Resources& resources) {
             put_source(resources, 1, 10, 20);
             resources.sources[1].reset();
             OwnedImage reuse = patterned_image(400, 300, 1234);
             resources.results.push_back(put_image(nullptr, 300, 200, reuse.get(), BlitMode::copy));
         }},
        {"the source put on",
         [&](Resources& resources) {
             put_source(resources, 1, 10, 20);
             resources.results.push_back(put_image(resources.sources[1].get(), 0, 0, resources.sources[2].get(), BlitMode::copy));
             put_source(resources, 1, 200, 250);
         }},
        {"text drawn on the source",
         [&](Resources& resources) {
             put_source(resources, 3, -100, 100);
             resources.results.push_back(draw_text(resources.sources[3].get(), 3, 2, Text::owning(std::string(100, '\xDB'))));
             put_source(resources, 3, 0, 400);
         }},
        {"the source written through its rows",
         [&](Resources& resources) {
             put_source(resources, 0, 0, 0);
             for (int row = 0; row < 600; ++row) std::fill_n(image_row(resources.sources[0].get(), row), 800, 0x80FF0000u);
             put_source(resources, 0, 5, 5);
         }},
        {"the screen read and written through its rows",
         [&](Resources& resources) {
             put_source(resources, 0, 0, 0);
             Image* screen = locked_screen_image();
             resources.results.push_back(image_row(screen, 300)[400] == image_row(resources.sources[0].get(), 300)[400]);
             std::fill_n(image_row(screen, 10), 800, 0xFF123456u);
             put_source(resources, 4, 0, 8);
         }},
        {"the screen put onto itself",
         [&](Resources& resources) {
             put_source(resources, 2, 100, -50);
             Image* screen = locked_screen_image();
             resources.results.push_back(put_image(nullptr, 37, 41, screen, BlitMode::alpha));
             resources.results.push_back(put_image(nullptr, -20, -9, screen, BlitMode::copy));
             put_source(resources, 4, 3, 3);
         }},
        {"the screen put onto another image",
         [&](Resources& resources) {
             put_source(resources, 0, -3, -4);
             resources.results.push_back(put_image(resources.spare.get(), -100, -200, locked_screen_image(), BlitMode::copy));
         }},
        {"more operations than one recording holds",
         [&](Resources& resources) {
             for (int i = 0; i < 700; ++i) {
                 if (i % 3 == 0) put_source(resources, static_cast<std::size_t>(i % 7), i % 800 - 200, i % 600 - 100);
                 resources.results.push_back(draw_text(nullptr, i % 790, i % 597, Text::owning(std::to_string(i))));
             }
         }},
        {"drawing switched to immediate halfway",
         [&](Resources& resources) {
             put_source(resources, 0, 1, 1);
             set_screen_drawing_recorded(false);
             put_source(resources, 1, 100, 100);
         }},
    };
    for (const auto& each : cases) expect_same_both_ways(each.script, each.what);
}

TEST_F(RecordedDrawingTest, RecordedDrawingReachesTheWindowAtTheUnlockAndAtClose) {
    keep_window_contents(true);
    ASSERT_TRUE(wait_for_window_cycles(2));
    OwnedImage white = patterned_image(SCREEN_WIDTH, SCREEN_HEIGHT, 5);
    for (int row = 0; row < SCREEN_HEIGHT; ++row) std::fill_n(image_row(white.get(), row), SCREEN_WIDTH, 0xFF0000FFu);

    lock_screen();
    ASSERT_TRUE(put_image(nullptr, 0, 0, white.get(), BlitMode::copy));
    unlock_screen(-1, -1);
    ASSERT_TRUE(wait_for_window_cycles(2));
    WindowContents contents = window_contents();
    ASSERT_EQ(contents.pixels.size(), std::size_t{SCREEN_WIDTH} * SCREEN_HEIGHT);
    EXPECT_TRUE(std::all_of(contents.pixels.begin(), contents.pixels.end(), [](std::uint32_t p) { return p == 0x0000FFu; }));

    // Closed while still locked, the source still alive and nothing else touching pixels: the
    // close itself runs the recording, before the last copy to the window.
    for (int row = 0; row < SCREEN_HEIGHT; ++row) std::fill_n(image_row(white.get(), row), SCREEN_WIDTH, 0xFF00FF00u);
    lock_screen();
    ASSERT_TRUE(put_image(nullptr, 0, 0, white.get(), BlitMode::copy));
    close_screen();
    white.reset();
    contents = window_contents();
    ASSERT_EQ(contents.pixels.size(), std::size_t{SCREEN_WIDTH} * SCREEN_HEIGHT);
    EXPECT_TRUE(std::all_of(contents.pixels.begin(), contents.pixels.end(), [](std::uint32_t p) { return p == 0x00FF00u; }));
    keep_window_contents(false);
    ASSERT_TRUE(open_screen(SCREEN_WIDTH, SCREEN_HEIGHT, 32)) << screen_failure_reason();
}

// The helpers reach pixels without running the drawing recorded on the caller's thread, so the
// work must find it run already. The rows are read through a pointer taken before the put, which
// runs nothing itself.
TEST_F(RecordedDrawingTest, RowBandsSeeTheDrawingRecordedBeforeThem) {
    OwnedImage blue(allocate_image(SCREEN_WIDTH, SCREEN_HEIGHT));
    for (int row = 0; row < SCREEN_HEIGHT; ++row) std::fill_n(image_row(blue.get(), row), SCREEN_WIDTH, 0xFF0000FFu);
    lock_screen();
    Image* screen = locked_screen_image();
    const std::uint32_t* first_row = image_row(screen, 0);
    ASSERT_TRUE(put_image(nullptr, 0, 0, blue.get(), BlitMode::copy));
    struct Context {
        const std::uint32_t* first_row;
        std::size_t words_per_row;
        std::vector<std::uint32_t> seen;
    } context{first_row, screen->pitch / 4, std::vector<std::uint32_t>(SCREEN_HEIGHT)};
    run_in_row_bands(
        SCREEN_HEIGHT, 8,
        [](void* opaque, int first, int end) {
            auto& c = *static_cast<Context*>(opaque);
            for (int row = first; row < end; ++row) {
                c.seen[static_cast<std::size_t>(row)] = c.first_row[static_cast<std::size_t>(row) * c.words_per_row + 400];
            }
        },
        &context);
    unlock_screen(-1, -1);
    for (int row = 0; row < SCREEN_HEIGHT; ++row) ASSERT_EQ(context.seen[static_cast<std::size_t>(row)], 0xFF0000FFu) << "row " << row;
}

// A put onto the locked screen reads its source at the unlock, so writing the source before
// then through a row pointer taken before the put breaks the rule that image.h states.
TEST_F(RecordedDrawingTest, ASourceWrittenBeforeTheUnlockStopsADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "debug builds check the rule";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OwnedImage source(allocate_image(8, 8));
            std::uint32_t* first_row = image_row(source.get(), 0);
            lock_screen();
            put_image(nullptr, 0, 0, source.get(), BlitMode::copy);
            first_row[3] = 0x12345678;
            unlock_screen(-1, -1);
        },
        "the source of a put onto the locked screen changed before the screen was unlocked");
#endif
}

// Writing a source after the unlock, or before the put, is as the rule allows.
TEST_F(RecordedDrawingTest, ASourceWrittenOutsideTheRecordingIsFine) {
    OwnedImage source(allocate_image(8, 8));
    std::uint32_t* first_row = image_row(source.get(), 0);
    first_row[3] = 0xFF123456;
    lock_screen();
    ASSERT_TRUE(put_image(nullptr, 0, 0, source.get(), BlitMode::copy));
    unlock_screen(-1, -1);
    first_row[3] = 0xFF654321;
    ScreenLockScope locked;
    EXPECT_EQ(image_row(locked_screen_image(), 0)[3], 0xFF123456u);
}

}  // namespace
