#include "platform/drawing/band_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/drawing/recorded_drawing.h"
#include "platform/system/system.h"

namespace {

// A single put's rows go to the caller and one helper. More helpers made one put a little faster
// still, but passes that rebuild (a held A, Z, Page Up or Page Down) came out much slower, when
// the rebuild wrote its picture on the caller's thread alone and the picture then had to travel
// to more cores' caches. Drawing at once stays so, the fixed reference for recorded drawing.
constexpr int SINGLE_PUT_HELPERS = 1;
// Small bands keep the caller's wait for the last one short.
constexpr int BANDS_PER_THREAD = 8;
// A frame's large jobs follow one another closely; a helper that has just finished one watches
// for the next this long before it sleeps, since waking a sleeping thread takes longer.
constexpr auto WATCH_BEFORE_SLEEP = std::chrono::microseconds(200);
// The lanes' words hold band numbers in 16 bits.
constexpr int MAX_BANDS = 0xFFFF;

// One job at a time. Each thread taking part owns a lane of the job's bands, every lanes-th band
// (band_of_slot), the same rows job after job, so that the rows of the background, the pictures
// and the screen that a thread draws stay in its core's cache from one frame to the next instead
// of travelling between cores. A thread works through its own lane from the front, then takes
// what is left of the others' from their backs, so that one that starts late or is held up costs
// no more than its own bands. A lane is one word over slots, which band_of_slot turns into bands:
// the job's number in the upper 32 bits, the end of the lane's slots in the next 16 and its next
// slot in the lowest 16. Slots are claimed with a compare-and-swap of that word, so a helper that
// wakes late can never take a band of a later job, nor one outside the lane.
class BandPool {
public:
    explicit BandPool(int helpers) {
        for (int i = 0; i < helpers; ++i) std::thread([this, i] { serve(i); }).detach();
    }

    // Bands of band_rows rows each, the first starting at row first_row (0 or less: rows before 0
    // are left out), or with band_rows 0 `bands` bands of about equal size. Band k goes to lane
    // (k + lane_shift) mod the lanes, so that a band's lane can follow from the rows it covers
    // rather than from where the job starts. Only helpers numbered below `helpers` take part.
    void run(int rows, int band_rows, int first_row, int bands, int lane_shift, int helpers, RowWork work, void* context) {
        work_ = work;
        context_ = context;
        rows_ = rows;
        band_rows_ = band_rows;
        first_row_ = first_row;
        lane_shift_ = lane_shift;
        // The lanes share out the job's bands behind lane_shift empty ones.
        bands += lane_shift;
        bands_ = bands;
        lane_count_ = helpers + 1;
        done_.store(0, std::memory_order_relaxed);
        // Numbers wrap at 32 bits, within hours at the frame rates here; the words compare them so.
        const std::uint64_t job = ((job_.load(std::memory_order_relaxed) & 0xFFFFFFFFu) + 1) & 0xFFFFFFFFu;
        const int lanes = lane_count_;
        // Each lane's slots are one stripe (band_of_slot): the longer stripes first.
        const auto stripe_start = [&](int lane) {
            return static_cast<std::uint64_t>(lane * (bands / lanes) + std::min(lane, bands % lanes));
        };
        for (int lane = 0; lane < lanes; ++lane) {
            const std::uint64_t first = stripe_start(lane);
            const std::uint64_t end = stripe_start(lane + 1);
            lanes_[lane].word.store(job << 32 | end << 16 | first, std::memory_order_release);
        }
        job_.store(static_cast<std::uint64_t>(helpers) << 32 | job, std::memory_order_release);
        job_.notify_all();

        work_through(job, 0, lanes);
        // The last bands may still be running on helpers; they are short, so spin for them.
        while (done_.load(std::memory_order_acquire) != bands) std::this_thread::yield();
    }

private:
    struct alignas(64) Lane {
        std::atomic<std::uint64_t> word{0};
    };

    void serve(int index) {
        std::uint64_t seen = 0;
        for (;;) {
            const auto watch_until = std::chrono::steady_clock::now() + WATCH_BEFORE_SLEEP;
            while (job_.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < watch_until) {
                std::this_thread::yield();
            }
            job_.wait(seen, std::memory_order_acquire);
            seen = job_.load(std::memory_order_acquire);
            // A helper left out of a job takes no lane of it; one that reads a later job here
            // only misses or joins that job, which the lanes' words keep exact either way.
            const auto helpers = static_cast<int>(seen >> 32);
            if (index < helpers) work_through(seen & 0xFFFFFFFFu, index + 1, helpers + 1);
        }
    }

    // Claims and runs bands of job `job`, which has `lanes` lanes, its own lane's first, until
    // none is left.
    void work_through(std::uint64_t job, int own_lane, int lanes) {
        // Counted once on the way out: the job cannot end, nor the count be reset, before then.
        int finished = 0;
        for (int step = 0; step < lanes; ++step) {
            const int lane = (own_lane + step) % lanes;
            std::atomic<std::uint64_t>& word = lanes_[lane].word;
            std::uint64_t current = word.load(std::memory_order_acquire);
            for (;;) {
                const auto end = static_cast<int>(current >> 16 & 0xFFFF);
                const auto next = static_cast<int>(current & 0xFFFF);
                if ((current >> 32) != job || next >= end) break;
                // Its own lane from the front, another's from the back.
                const bool own = step == 0;
                const std::uint64_t claimed = own ? current + 1 : current - (std::uint64_t{1} << 16);
                if (!word.compare_exchange_weak(current, claimed, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
                // The claim succeeded, so the job's fields are this job's and stay so until its
                // last band is done.
                run_band(own ? next : end - 1);
                ++finished;
                current = word.load(std::memory_order_acquire);
            }
        }
        if (finished > 0) done_.fetch_add(finished, std::memory_order_release);
    }

    // A lane's run of slots holds every lanes-th band, from the lane's own first one on: the
    // costly rows of a job, often near one another (a light's disc, the thick end of a triangle),
    // are then shared by all, and each thread still draws the same rows from job to job.
    int band_of_slot(int slot) const {
        const int per_lane = bands_ / lane_count_;
        const int longer_stripes = bands_ % lane_count_;  // the stripes of per_lane + 1 bands come first
        const int in_longer = longer_stripes * (per_lane + 1);
        if (slot < in_longer) return slot % (per_lane + 1) * lane_count_ + slot / (per_lane + 1);
        const int rest = slot - in_longer;
        return rest % per_lane * lane_count_ + longer_stripes + rest / per_lane;
    }

    void run_band(int slot) {
        const int band = band_of_slot(slot) - lane_shift_;
        if (band < 0) return;
        int first = 0;
        int end = 0;
        if (band_rows_ > 0) {
            first = std::max(0, first_row_ + band * band_rows_);
            end = std::min(rows_, first_row_ + (band + 1) * band_rows_);
        } else {
            first = static_cast<int>(static_cast<long long>(rows_) * band / bands_);
            end = static_cast<int>(static_cast<long long>(rows_) * (band + 1) / bands_);
        }
        work_(context_, first, end);
    }

    RowWork work_ = nullptr;
    void* context_ = nullptr;
    int rows_ = 0;
    int band_rows_ = 0;
    int first_row_ = 0;
    int lane_shift_ = 0;
    int bands_ = 0;
    int lane_count_ = 1;
    Lane lanes_[MAX_BAND_THREADS];
    // The number of helpers taking part in the upper 32 bits, the job's number in the lower.
    std::atomic<std::uint64_t> job_{0};
    std::atomic<int> done_{0};
};

std::atomic_flag pool_busy = ATOMIC_FLAG_INIT;

// Never destroyed: its helpers wait on it until the process ends. One job runs at a time, and
// drawing happens on one thread, so jobs from several threads take turns; a job that finds the
// pool busy runs on its caller alone. Null when there are no helpers.
BandPool* take_pool() {
    if (row_band_threads() == 1) return nullptr;
    static BandPool* const pool = new BandPool(row_band_threads() - 1);
    return pool_busy.test_and_set(std::memory_order_acquire) ? nullptr : pool;
}

void give_pool_back() { pool_busy.clear(std::memory_order_release); }

}  // namespace

int row_band_threads() {
    static const int threads = std::clamp(usable_cores(), 1, MAX_BAND_THREADS);
    return threads;
}

void run_put_in_bands(int rows, std::size_t pixels_per_row, RowWork work, void* context) {
    if (rows <= 0) return;
    const int threads = std::min(row_band_threads(), 1 + SINGLE_PUT_HELPERS);
    if (threads == 1 || static_cast<std::size_t>(rows) * pixels_per_row < BANDED_JOB_PIXELS || rows < threads) {
        work(context, 0, rows);
        return;
    }
    BandPool* const pool = take_pool();
    if (pool == nullptr) {
        work(context, 0, rows);
        return;
    }
    pool->run(rows, 0, 0, std::min(rows, threads * BANDS_PER_THREAD), 0, threads - 1, work, context);
    give_pool_back();
}

void run_in_bands_of(int rows, int band_rows, RowWork work, void* context) {
    run_in_aligned_bands_of(rows, band_rows, 0, work, context);
}

void run_in_aligned_bands_of(int rows, int band_rows, int screen_row, RowWork work, void* context) {
    if (rows <= 0) return;
    // Room in the lanes' 16 bits for the empty bands in front and a part band at either end.
    band_rows = std::max({band_rows, 1, (rows + MAX_BANDS - 1) / (MAX_BANDS - 2 * MAX_BAND_THREADS)});
    const int threads = row_band_threads();
    // Row 0 lies in band screen_band of the screen (rounded down: screen_row may be negative),
    // whose lane is screen_band mod threads.
    const long long screen_band = screen_row >= 0 ? screen_row / band_rows
                                                  : -((band_rows - 1 - static_cast<long long>(screen_row)) / band_rows);
    const auto first_row = static_cast<int>(screen_band * band_rows - screen_row);
    const auto lane_shift = static_cast<int>((screen_band % threads + threads) % threads);
    const auto bands = static_cast<int>((static_cast<long long>(rows) - first_row + band_rows - 1) / band_rows);
    BandPool* const pool = bands > 1 ? take_pool() : nullptr;
    if (pool == nullptr) {
        // Band by band all the same, so that each band's rows stay in the cache.
        for (int start = first_row; start < rows; start += band_rows) {
            work(context, std::max(start, 0), std::min(rows, start + band_rows));
        }
        return;
    }
    pool->run(rows, band_rows, first_row, bands, lane_shift, threads - 1, work, context);
    give_pool_back();
}

void run_in_row_bands(int rows, int band_rows, RowWork work, void* context) {
    // The helpers reach pixels without running this thread's recorded drawing, so it runs now,
    // before any band can change what it reads.
    run_recorded_drawing();
    run_in_bands_of(rows, std::max(band_rows, 1), work, context);
}

void run_in_screen_aligned_bands(int rows, int screen_row, RowWork work, void* context) {
    run_recorded_drawing();
    run_in_aligned_bands_of(rows, SCREEN_BAND_ROWS, screen_row, work, context);
}

