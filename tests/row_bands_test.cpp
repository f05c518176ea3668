// Work shared out in bands of rows over the drawing thread and the band threads.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/drawing/band_threads.h"
#include "platform/drawing/screen_target.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/row_bands.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"
#include "testing/demo_run.h"
#include "testing/patterned_image.h"

namespace {

// Work that borrows the drawing threads: every row once, in bands of the size asked for, on
// however many threads take part.
TEST(RowBands, EveryRowOnceInBandsOfTheSizeAsked) {
    const struct {
        int rows;
        int band_rows;
    } cases[] = {{0, 16}, {-5, 16}, {1, 16}, {37, 5}, {600, 16}, {1024, 16}, {1023, 0}, {2048, 3}};
    for (const auto& each : cases) {
        const int rows = std::max(each.rows, 0);
        struct Context {
            std::vector<std::atomic<int>> visits;
            int band_rows;
            std::atomic<bool> bad_band{false};
        } context{std::vector<std::atomic<int>>(static_cast<std::size_t>(rows) + 1), std::max(each.band_rows, 1)};
        run_in_row_bands(
            each.rows, each.band_rows,
            [](void* opaque, int first, int end) {
                auto& c = *static_cast<Context*>(opaque);
                if (first % c.band_rows != 0 || end <= first || end - first > c.band_rows) c.bad_band = true;
                for (int row = first; row < end; ++row) c.visits[static_cast<std::size_t>(row)].fetch_add(1);
            },
            &context);
        EXPECT_FALSE(context.bad_band) << each.rows << " rows in bands of " << each.band_rows;
        for (int row = 0; row <= rows; ++row) {
            ASSERT_EQ(context.visits[static_cast<std::size_t>(row)].load(), row < rows ? 1 : 0)
                << "row " << row << " of " << each.rows << " in bands of " << each.band_rows;
        }
    }
    EXPECT_GE(row_band_threads(), 1);
}

// Bands cut along the screen's: every row once, each band within one band of the screen's and
// ending only at a boundary of the screen's bands or at the job's ends, wherever row 0 lies.
TEST(RowBands, ScreenAlignedBandsFollowTheScreensBands) {
    constexpr int ROWS = 1024;
    for (const int screen_row : {0, 5, -212, -16, 599, -100000, 2000000000, -2000000000}) {
        struct Context {
            std::vector<std::atomic<int>> visits;
            long long screen_row;
            std::atomic<bool> bad_band{false};
        } context{std::vector<std::atomic<int>>(ROWS), screen_row};
        run_in_screen_aligned_bands(
            ROWS, screen_row,
            [](void* opaque, int first, int end) {
                auto& c = *static_cast<Context*>(opaque);
                const auto on_screen = [&](int row) { return c.screen_row + row; };
                const auto band_of = [](long long row) { return row >= 0 ? row / SCREEN_BAND_ROWS : -((SCREEN_BAND_ROWS - 1 - row) / SCREEN_BAND_ROWS); };
                const bool cut_along = band_of(on_screen(first)) == band_of(on_screen(end - 1)) &&
                                       (first == 0 || on_screen(first) % SCREEN_BAND_ROWS == 0) &&
                                       (end == ROWS || on_screen(end) % SCREEN_BAND_ROWS == 0);
                if (end <= first || !cut_along) c.bad_band = true;
                for (int row = first; row < end; ++row) c.visits[static_cast<std::size_t>(row)].fetch_add(1);
            },
            &context);
        EXPECT_FALSE(context.bad_band) << "row 0 at screen row " << screen_row;
        for (int row = 0; row < ROWS; ++row) {
            ASSERT_EQ(context.visits[static_cast<std::size_t>(row)].load(), 1) << "row " << row << ", row 0 at " << screen_row;
        }
    }
}

// Each thread has bands of its own, but one held up in a band must not hold back the rest: the
// band holding one row waits until every other row is done, which happens only if the others
// take over the held thread's remaining bands. Each band is the held one in turn, so that the
// held band is once the first of every thread's own.
TEST(RowBands, AThreadHeldUpInABandLeavesItsOtherBandsToTheRest) {
    if (row_band_threads() < 2) GTEST_SKIP() << "one drawing thread";
    constexpr int ROWS = 600;
    constexpr int BAND_ROWS = 16;
    for (int held_row = 0; held_row < ROWS; held_row += BAND_ROWS) {
        struct Context {
            int held_row;
            std::atomic<int> rows_done{0};
            std::atomic<bool> gave_up{false};
        } context{held_row};
        run_in_row_bands(
            ROWS, BAND_ROWS,
            [](void* opaque, int first, int end) {
                auto& c = *static_cast<Context*>(opaque);
                if (c.held_row >= first && c.held_row < end) {
                    // Waits on the others' progress; the deadline only ends a test that fails.
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (c.rows_done.load() != ROWS - (end - first)) {
                        if (std::chrono::steady_clock::now() > deadline) {
                            c.gave_up = true;
                            break;
                        }
                        std::this_thread::yield();
                    }
                }
                c.rows_done.fetch_add(end - first);
            },
            &context);
        ASSERT_FALSE(context.gave_up) << "the band of row " << held_row << " waited for the others in vain";
        EXPECT_EQ(context.rows_done.load(), ROWS);
    }
}

// The cores this process may use.
std::vector<int> allowed_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    }
    return cores;
}

// Confines this process to the first `count` of `cores`; false when the system refused.
bool confine_to(const std::vector<int>& cores, int count) {
    cpu_set_t confined;
    CPU_ZERO(&confined);
    for (int i = 0; i < count; ++i) CPU_SET(cores[static_cast<std::size_t>(i)], &confined);
    return sched_setaffinity(0, sizeof confined, &confined) == 0;
}

// The helpers are counted once a process, from the cores it may use: each case runs in a fresh
// process of this program, confined to that many cores before anything counts them.
TEST(RowBands, ThreadsFollowTheCoresTheProcessMayUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> cores = allowed_cores();
    ASSERT_FALSE(cores.empty());
    for (const int count : {1, 2, 4, 8}) {
        if (static_cast<std::size_t>(count) > cores.size()) break;
        EXPECT_EXIT(
            {
                if (!confine_to(cores, count)) std::_Exit(2);
                std::_Exit(row_band_threads() == std::min(count, MAX_BAND_THREADS) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << count << " cores";
    }
}

// A frame like the demo's drawn on the locked screen, recorded or at once, over rows top..top +
// rows − 1 of a screen that starts the same each time: the screen's pixels after the unlock.
std::vector<std::uint32_t> frame_drawn(bool recorded, int top, int rows) {
    const OwnedImage start = patterned_image(800, 600, 1);
    const OwnedImage background = patterned_image(800, rows, 3);
    const OwnedImage picture = patterned_image(1024, rows, 5);
    put_image(nullptr, 0, 0, start.get(), BlitMode::copy);  // not locked: at once
    set_screen_drawing_recorded(recorded);
    lock_screen();
    put_image(nullptr, 0, top, background.get(), BlitMode::copy);
    put_image(nullptr, -112, top, picture.get(), BlitMode::alpha);
    put_image(nullptr, 300, top + 3, picture.get(), BlitMode::alpha);
    for (int line = 0; line < rows / 10; ++line) draw_text(nullptr, 0, top + 10 * line, Text::owning("Intensity:  255"));
    unlock_screen(-1, -1);
    set_screen_drawing_recorded(true);
    ScreenLockScope locked;
    return pixels_of(*locked_screen_image());
}

// The bands of a recorded frame run on however many threads the process may use (one, two, an
// odd number, and more than a frame of a few rows has bands), and leave the pixels that drawing
// at once leaves. Each count in a fresh process of this program, confined to that many cores
// before anything counts them.
TEST(RowBands, RecordedFramesEqualDrawingAtOnceOnEveryNumberOfThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<int> cores = allowed_cores();
    ASSERT_FALSE(cores.empty());
    for (const int count : {1, 2, 3, MAX_BAND_THREADS}) {
        if (static_cast<std::size_t>(count) > cores.size()) break;
        EXPECT_EXIT(
            {
                if (!confine_to(cores, count) || !open_screen(800, 600, 32)) std::_Exit(2);
                if (row_band_threads() != count) std::_Exit(3);
                // The whole screen in many bands, and 20 rows in fewer bands than threads.
                bool same = true;
                for (const auto& [top, rows] : {std::pair{0, 600}, std::pair{290, 20}}) {
                    same = same && frame_drawn(true, top, rows) == frame_drawn(false, top, rows);
                }
                close_screen();
                std::_Exit(same ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << count << " threads";
    }
}

}  // namespace
