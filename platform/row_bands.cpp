#include "platform/row_bands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The caller and one helper. More helpers make idle frames a little faster still, but a light's
// picture that the caller has just rebuilt must then travel to more cores' caches to be blended,
// and passes that rebuild (a held A, Z, Page Up or Page Down) came out much slower.
constexpr int MAX_THREADS = 2;
// Small bands keep the caller's wait for the last one short.
constexpr int BANDS_PER_THREAD = 8;
// A frame's large puts follow one another closely; a helper that has just finished one watches
// for the next this long before it sleeps, since waking a sleeping thread takes longer.
constexpr auto WATCH_BEFORE_SLEEP = std::chrono::microseconds(200);

// One job at a time, published through one word: the job's number in the upper 32 bits, its
// band count in the next 16 and the next band to hand out in the lowest 16. A helper claims a band
// with a compare-and-swap of that word, so one that wakes late can never take a band of a later
// job, nor one past the end of its own.
class BandPool {
public:
    explicit BandPool(int helpers) {
        for (int i = 0; i < helpers; ++i) std::thread([this] { serve(); }).detach();
    }

    void run(int rows, RowBandWork work, void* context, int bands) {
        work_ = work;
        context_ = context;
        rows_ = rows;
        done_.store(0, std::memory_order_relaxed);
        const std::uint64_t job = (claim_.load(std::memory_order_relaxed) >> 32) + 1;
        claim_.store(job << 32 | static_cast<std::uint64_t>(bands) << 16, std::memory_order_release);
        claim_.notify_all();

        work_through(job);
        // The last bands may still be running on helpers; they are short, so spin for them.
        while (done_.load(std::memory_order_acquire) != bands) std::this_thread::yield();
    }

private:
    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            const auto watch_until = std::chrono::steady_clock::now() + WATCH_BEFORE_SLEEP;
            while (claim_.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < watch_until) {
                std::this_thread::yield();
            }
            claim_.wait(seen, std::memory_order_acquire);
            seen = claim_.load(std::memory_order_acquire);
            work_through(seen >> 32);
        }
    }

    // Claims and runs bands of job `job` until none is left.
    void work_through(std::uint64_t job) {
        std::uint64_t current = claim_.load(std::memory_order_acquire);
        for (;;) {
            const auto bands = static_cast<int>(current >> 16 & 0xFFFF);
            const auto band = static_cast<int>(current & 0xFFFF);
            if ((current >> 32) != job || band >= bands) return;
            if (!claim_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
            // The claim succeeded, so the job's fields are this job's and stay so until its
            // last band is done.
            const int first = static_cast<int>(static_cast<long long>(rows_) * band / bands);
            const int end = static_cast<int>(static_cast<long long>(rows_) * (band + 1) / bands);
            work_(context_, first, end);
            done_.fetch_add(1, std::memory_order_release);
            current = claim_.load(std::memory_order_acquire);
        }
    }

    RowBandWork work_ = nullptr;
    void* context_ = nullptr;
    int rows_ = 0;
    std::atomic<std::uint64_t> claim_{0};
    std::atomic<int> done_{0};
};

int thread_count() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, MAX_THREADS);
}

}  // namespace

int row_band_threads() {
    static const int threads = thread_count();
    return threads;
}

void run_in_row_bands(int rows, std::size_t pixels_per_row, RowBandWork work, void* context) {
    if (rows <= 0) return;
    const int threads = row_band_threads();
    if (threads == 1 || static_cast<std::size_t>(rows) * pixels_per_row < BANDED_JOB_PIXELS || rows < threads) {
        work(context, 0, rows);
        return;
    }
    // Never destroyed: its helpers wait on it until the process ends. One job runs at a time,
    // and drawing happens on one thread, so jobs from several threads take turns.
    static BandPool* const pool = new BandPool(threads - 1);
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    if (busy.test_and_set(std::memory_order_acquire)) {
        work(context, 0, rows);
        return;
    }
    pool->run(rows, work, context, std::min(rows, threads * BANDS_PER_THREAD));
    busy.clear(std::memory_order_release);
}
