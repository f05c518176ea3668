// The band threads in a page: as many as the workers the page starts with can serve, each of them
// started without the browser's main thread, which this test's main thread stands for: it never
// returns to its event loop while the bands run, so a helper that needed it would never start.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/drawing/band_threads.h"

namespace {

TEST(PageRowBands, ThreadsFollowTheCoresUpToThePagesWorkers) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(row_band_threads(), std::clamp(cores, 1, LIGHTDEMO_WEB_BAND_THREADS));
}

// Each band waits until every thread has taken a band, so the job ends only if all of them run
// at once; then every row must have been worked on once.
TEST(PageRowBands, EveryHelperRunsFromThePagesWorkers) {
    constexpr int ROWS = 600;
    struct Job {
        std::atomic<int> row_visits[ROWS] = {};
        std::atomic<int> threads_in{0};
        int threads = row_band_threads();
        int round = 0;
    };
    // The last round in which this thread was counted.
    static thread_local int counted_in = -1;
    Job job;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        job.round = round;
        job.threads_in.store(0);
        for (auto& visits : job.row_visits) visits.store(0);
        run_in_bands_of(ROWS, 8, [](void* context, int first, int end) {
            auto& job = *static_cast<Job*>(context);
            if (counted_in != job.round) {
                counted_in = job.round;
                job.threads_in.fetch_add(1);
            }
            while (job.threads_in.load() < job.threads) std::this_thread::yield();
            for (int row = first; row < end; ++row) job.row_visits[row].fetch_add(1);
        }, &job);
        for (int row = 0; row < ROWS; ++row) EXPECT_EQ(job.row_visits[row].load(), 1) << "row " << row;
    }
}

}  // namespace
