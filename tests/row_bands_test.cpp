// Work shared out in bands of rows over the drawing thread and the band threads.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/drawing/band_threads.h"
#include "platform/row_bands.h"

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

// The helpers are counted once a process, from the cores it may use: each case runs in a fresh
// process of this program, confined to that many cores before anything counts them.
TEST(RowBands, ThreadsFollowTheCoresTheProcessMayUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    }
    for (const int count : {1, 2, 4, 8}) {
        if (static_cast<std::size_t>(count) > cores.size()) break;
        EXPECT_EXIT(
            {
                cpu_set_t confined;
                CPU_ZERO(&confined);
                for (int i = 0; i < count; ++i) CPU_SET(cores[static_cast<std::size_t>(i)], &confined);
                if (sched_setaffinity(0, sizeof confined, &confined) != 0) std::_Exit(2);
                std::_Exit(row_band_threads() == std::min(count, MAX_BAND_THREADS) ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << count << " cores";
    }
}

}  // namespace
