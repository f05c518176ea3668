// The pass rate of the real program loop, headless: run_demo on a thread of its own through the
// tests' runner (tests/support/demo_run), passes counted after each unlock over a fixed wall
// time, in four modes:
//   idle                    no key held;
//   A/Z alternating         A held on one pass, Z on the next, so every pass rebuilds the light;
//   A and Z held            both held throughout, so every pass rebuilds the light twice;
//   idle, not presenting    as idle, with the window thread copying but never presenting.
// Each mode runs on its own, and then again in blocks of passes that take turns with idle blocks
// within one run, where the targets are read.
// Keys go straight into the key table under the screen lock, as the window thread feeds it.
// Also reports resident memory, and with --soak-seconds N runs idle for N seconds to show
// whether it grows.

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/keyboard_state.h"
#include "platform/screen.h"
#include "platform/screen_lock.h"
#include "platform/test_hooks.h"
#include "tests/support/demo_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The window system's key numbers (SDL scancodes) and PC set-1 scancodes of the keys used.
struct Key {
    int key_id;
    int pc_scancode;
};
constexpr Key KEY_A{4, 30};
constexpr Key KEY_Z{29, 44};
constexpr Key KEY_ESCAPE{41, 1};

void press(Key key) {
    KeyInput input;
    input.kind = KeyInput::Kind::press;
    input.key_id = key.key_id;
    input.pc_scancode = key.pc_scancode;
    keyboard_apply(input);
}

void release(Key key) {
    KeyInput input;
    input.kind = KeyInput::Kind::release;
    input.key_id = key.key_id;
    input.pc_scancode = key.pc_scancode;
    keyboard_apply(input);
}

#ifdef _WIN32
// What Windows keeps resident is the process's working set.
PROCESS_MEMORY_COUNTERS memory_counters() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) counters = {};
    return counters;
}
long resident_kib() { return static_cast<long>(memory_counters().WorkingSetSize / 1024); }
long peak_resident_kib() { return static_cast<long>(memory_counters().PeakWorkingSetSize / 1024); }
#else
long page_kib() { return sysconf(_SC_PAGESIZE) / 1024; }

// Resident memory now, from /proc/self/statm; 0 when it cannot be read.
long resident_kib() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(file, "%ld %ld", &size, &resident);
    std::fclose(file);
    return read == 2 ? resident * page_kib() : 0;
}

long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}
#endif

// Samples resident memory once a second on a thread of its own while it lives.
class ResidentSampler {
public:
    ResidentSampler() : thread_([this] { run(); }) {}
    ~ResidentSampler() {
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    ResidentSampler(const ResidentSampler&) = delete;
    ResidentSampler& operator=(const ResidentSampler&) = delete;

    long highest_kib() const { return highest_.load(); }

private:
    void run() {
        std::unique_lock guard(mutex_);
        do {
            highest_.store(std::max(highest_.load(), resident_kib()));
        } while (!wake_.wait_for(guard, std::chrono::seconds(1), [this] { return stopping_; }));
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<long> highest_{0};
    std::thread thread_;
};

enum class Keys { none, alternate_a_z, hold_a_and_z };

// Within one run, blocks of idle passes can take turns with blocks of another kind: the two
// kinds then share the run's memory and the threads' places, which decide a run's speed here
// more than the effects measured.
enum class Turns { none, with_a_and_z_held, with_a_z_alternating, with_no_presenting };

// Passes a block: enough that the window thread's copies, about every 10 ms, fall into both
// kinds in proportion.
constexpr int BLOCK_PASSES = 100;

// The times of an idle block and of the other kind's block after it.
struct BlockPair {
    double idle_seconds;
    double other_seconds;
};

struct Plan {
    const char* name;
    double warm_up_seconds;
    double measured_seconds;
    Keys keys;
    bool presenting;
    Turns turns = Turns::none;
    double resident_probe_seconds = -1;  // when ≥ 0: read resident memory this long after the first pass
};

struct Outcome {
    bool finished = false;  // the demo ran the whole plan and ended with code 0
    int exit_code = -1;
    long passes = 0;  // within the measured time
    double seconds = 0;
    long resident_at_probe_kib = 0;
    long resident_at_end_kib = 0;
    long highest_resident_kib = 0;
    std::vector<BlockPair> block_pairs;  // with blocks in turn, in the measured time

    double passes_per_second() const { return seconds > 0 ? static_cast<double>(passes) / seconds : 0; }
};

Outcome run(const Plan& plan) {
    Outcome outcome;
    set_presenting(plan.presenting);

    // Touched only on the demo's thread, in the hooks, until the run returns.
    Clock::time_point first_pass;
    std::optional<Clock::time_point> measure_start;
    long passes_at_start = 0;
    bool escape_pressed = false;
    Clock::time_point block_start;
    bool in_other_block = false;
    double idle_block_seconds = 0;

    DemoRun demo;
    demo.record_frames = false;
    demo.after_open = [&] {
        if (plan.keys != Keys::hold_a_and_z) return;
        ScreenLockScope locked;
        press(KEY_A);
        press(KEY_Z);
    };
    demo.after_pass = [&](int passes, const Image&) {
        const Clock::time_point now = Clock::now();
        if (passes == 1) first_pass = now;
        if (escape_pressed) return;
        const double since_first = Seconds(now - first_pass).count();
        if (plan.resident_probe_seconds >= 0 && outcome.resident_at_probe_kib == 0 &&
            since_first >= plan.resident_probe_seconds) {
            outcome.resident_at_probe_kib = resident_kib();
        }
        if (!measure_start && since_first >= plan.warm_up_seconds) {
            measure_start = now;
            passes_at_start = passes;
            block_start = now;
        }
        if (measure_start && Seconds(now - *measure_start).count() >= plan.measured_seconds) {
            outcome.passes = passes - passes_at_start;
            outcome.seconds = Seconds(now - *measure_start).count();
            outcome.resident_at_end_kib = resident_kib();
            ScreenLockScope locked;
            // Nothing stays held for the next run.
            release(KEY_A);
            release(KEY_Z);
            press(KEY_ESCAPE);
            escape_pressed = true;
            return;
        }
        // A block ends after its last pass (the first idle one starts with the measured time);
        // what is set here holds from the next pass on.
        if (plan.turns != Turns::none && measure_start && (passes - passes_at_start) % BLOCK_PASSES == 0 &&
            passes > passes_at_start) {
            const double block_seconds = Seconds(now - block_start).count();
            block_start = now;
            if (in_other_block) {
                outcome.block_pairs.push_back({idle_block_seconds, block_seconds});
            } else {
                idle_block_seconds = block_seconds;
            }
            in_other_block = !in_other_block;
            ScreenLockScope locked;
            if (plan.turns == Turns::with_a_and_z_held && in_other_block) {
                press(KEY_A);
                press(KEY_Z);
            } else {
                release(KEY_A);
                release(KEY_Z);
            }
            set_presenting(!(plan.turns == Turns::with_no_presenting && in_other_block));
        }
        // Each pass's controls see exactly one of the two held, so the falloff changes every pass.
        if (plan.keys == Keys::alternate_a_z || (plan.turns == Turns::with_a_z_alternating && in_other_block)) {
            ScreenLockScope locked;
            const bool a_turn = passes % 2 == 1;
            release(a_turn ? KEY_Z : KEY_A);
            press(a_turn ? KEY_A : KEY_Z);
        }
    };

    {
        ResidentSampler sampler;
        outcome.exit_code = demo.run();
        outcome.highest_resident_kib = sampler.highest_kib();
    }
    set_presenting(true);
    outcome.finished = escape_pressed && outcome.exit_code == 0;
    return outcome;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Every target here is a lower bound; a figure without one only shows where the time goes.
void print_figure(const char* name, double ratio, std::optional<double> at_least) {
    if (!at_least) {
        std::printf("%-44s %8.3f   %-8s\n", name, ratio, "-");
        return;
    }
    std::printf("%-44s %8.3f   >= %-5g  %s\n", name, ratio, *at_least, ratio >= *at_least ? "met" : "NOT MET");
}

struct Options {
    double warm_up_seconds = 0.5;
    double measured_seconds = 2.0;
    int rounds = 5;
    double soak_seconds = 0;
};

bool parse_seconds(const char* text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0 && value <= 86400)) return false;
    seconds = value;
    return true;
}

bool parse_options(int argc, char** argv, Options& options) {
    // Every option is a flag followed by its value.
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        double* target = nullptr;
        if (flag == "--seconds") target = &options.measured_seconds;
        if (flag == "--warm-up") target = &options.warm_up_seconds;
        if (flag == "--soak-seconds") target = &options.soak_seconds;
        double rounds = 0;
        if (flag == "--rounds") target = &rounds;
        if (target == nullptr || i + 1 >= argc || !parse_seconds(argv[i + 1], *target)) return false;
        if (target == &rounds) {
            if (rounds < 1 || rounds > 1000 || rounds != static_cast<int>(rounds)) return false;
            options.rounds = static_cast<int>(rounds);
        }
    }
    return options.measured_seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--rounds R] [--seconds S] [--warm-up S] [--soak-seconds N]\n"
                     "  --rounds R        times each mode runs, taking turns (default 5)\n"
                     "  --seconds S       measured time of each run (default 2)\n"
                     "  --warm-up S       passes run before measuring (default 0.5)\n"
                     "  --soak-seconds N  also run idle for N seconds and compare resident memory\n"
                     "                    at 5 s with the end\n",
                     argv[0]);
        return 2;
    }
#ifdef _WIN32
    // Windows has no headless window: the passes present to a real window.
    const char* video_driver = "windows";
#else
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const char* video_driver = std::getenv("SDL_VIDEODRIVER");
#endif

    const bool background_found = std::filesystem::exists("ow.bmp");
    std::printf("Pass rate of the demo loop: video driver %s, %s; %d rounds of each mode, %.1f s warm-up and %.1f s "
                "measured per run\n",
                video_driver,
                background_found ? "ow.bmp found" : "no ow.bmp here (magenta background, same cost)", options.rounds,
                options.warm_up_seconds, options.measured_seconds);

    const Plan plans[] = {
        {"idle", options.warm_up_seconds, options.measured_seconds, Keys::none, true},
        {"A/Z alternating", options.warm_up_seconds, options.measured_seconds, Keys::alternate_a_z, true},
        {"A and Z held", options.warm_up_seconds, options.measured_seconds, Keys::hold_a_and_z, true},
        {"idle, not presenting", options.warm_up_seconds, options.measured_seconds, Keys::none, false},
        {"idle / A/Z alternating", options.warm_up_seconds, options.measured_seconds, Keys::none, true,
         Turns::with_a_z_alternating},
        {"idle / A and Z held", options.warm_up_seconds, options.measured_seconds, Keys::none, true,
         Turns::with_a_and_z_held},
        {"idle / not presenting", options.warm_up_seconds, options.measured_seconds, Keys::none, true,
         Turns::with_no_presenting},
    };
    constexpr std::size_t MODES = std::size(plans);
    // Rates drift from run to run by more than the effects measured here, so the modes take
    // turns, round after round, and each ratio compares runs of the same round.
    std::vector<double> rates[MODES];
    std::vector<double> rebuilding_ratios;
    std::vector<double> both_keys_ratios;
    std::vector<double> presenting_ratios;
    // Every pair of blocks of every round: the other kind's rate over the idle one.
    std::map<Turns, std::vector<double>> in_turn_ratios;
    long highest_resident_kib = 0;
    std::printf("\n%-6s %-24s %10s %9s %11s %14s\n", "round", "mode", "passes", "seconds", "passes/s", "top RSS (KiB)");
    for (int round = 1; round <= options.rounds; ++round) {
        double round_rates[MODES] = {};
        for (std::size_t mode = 0; mode < MODES; ++mode) {
            const Outcome outcome = run(plans[mode]);
            if (!outcome.finished) {
                std::fprintf(stderr, "pass_rate_bench: the demo ended early in mode \"%s\" (exit code %d)\n",
                             plans[mode].name, outcome.exit_code);
                return 1;
            }
            round_rates[mode] = outcome.passes_per_second();
            rates[mode].push_back(round_rates[mode]);
            highest_resident_kib = std::max(highest_resident_kib, outcome.highest_resident_kib);
            for (const BlockPair& pair : outcome.block_pairs) {
                if (pair.other_seconds > 0) in_turn_ratios[plans[mode].turns].push_back(pair.idle_seconds / pair.other_seconds);
            }
            std::printf("%-6d %-24s %10ld %9.3f %11.1f %14ld\n", round, plans[mode].name, outcome.passes,
                        outcome.seconds, round_rates[mode], outcome.highest_resident_kib);
        }
        rebuilding_ratios.push_back(round_rates[1] / round_rates[0]);
        both_keys_ratios.push_back(round_rates[2] / round_rates[0]);
        presenting_ratios.push_back(round_rates[0] / round_rates[3]);
    }

    std::printf("\n%-24s %11s %11s %11s\n", "mode", "median /s", "lowest /s", "highest /s");
    for (std::size_t mode = 0; mode < MODES; ++mode) {
        const auto [lowest, highest] = std::minmax_element(rates[mode].begin(), rates[mode].end());
        std::printf("%-24s %11.1f %11.1f %11.1f\n", plans[mode].name, median(rates[mode]), *lowest, *highest);
    }
    std::printf("\n%-44s %8s   %-8s  %s\n", "figure (median of pairs or rounds)", "ratio", "target", "result");
    // Separate runs differ by more than the effects here (a run's memory and the threads' places
    // decide its speed), so the targets are read from blocks taking turns within runs.
    std::vector<double> presenting_in_turn;
    for (const double ratio : in_turn_ratios[Turns::with_no_presenting]) presenting_in_turn.push_back(1 / ratio);
    print_figure("A/Z alternating / idle, blocks in turn", median(in_turn_ratios[Turns::with_a_z_alternating]), 0.5);
    print_figure("A and Z held / idle, blocks in turn", median(in_turn_ratios[Turns::with_a_and_z_held]), 0.4);
    print_figure("presenting / not presenting, blocks in turn", median(presenting_in_turn), 0.95);
    print_figure("A/Z alternating / idle, separate runs", median(rebuilding_ratios), std::nullopt);
    print_figure("A and Z held / idle, separate runs", median(both_keys_ratios), std::nullopt);
    print_figure("presenting / not presenting, separate runs", median(presenting_ratios), std::nullopt);
    std::printf("(blocks in turn: medians of %zu, %zu and %zu pairs of blocks of %d passes)\n",
                in_turn_ratios[Turns::with_a_z_alternating].size(), in_turn_ratios[Turns::with_a_and_z_held].size(),
                presenting_in_turn.size(), BLOCK_PASSES);
    std::printf("\nHighest resident memory sampled (/proc/self/statm, every second): %ld KiB\n", highest_resident_kib);

    int status = 0;
    if (options.soak_seconds > 0) {
        constexpr double PROBE_SECONDS = 5.0;
        const Plan soak{"soak", 0, std::max(options.soak_seconds, PROBE_SECONDS + 1), Keys::none, true, Turns::none,
                        PROBE_SECONDS};
        const Outcome outcome = run(soak);
        if (!outcome.finished) {
            std::fprintf(stderr, "pass_rate_bench: the demo ended early in the soak (exit code %d)\n", outcome.exit_code);
            return 1;
        }
        const long growth = outcome.resident_at_end_kib - outcome.resident_at_probe_kib;
        std::printf("\nSoak, idle for %.0f s: %ld passes (%.1f/s); RSS %ld KiB at %.0f s, %ld KiB at the end: %+ld KiB  %s\n",
                    outcome.seconds, outcome.passes, outcome.passes_per_second(), outcome.resident_at_probe_kib,
                    PROBE_SECONDS, outcome.resident_at_end_kib, growth, growth <= 0 ? "no growth" : "GROWTH");
        if (outcome.resident_at_probe_kib == 0) status = 1;
    }

    std::printf("\nPeak resident memory: %ld KiB (getrusage ru_maxrss)\n", peak_resident_kib());
    return status;
}
