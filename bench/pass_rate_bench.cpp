// The pass rate of the real program loop, headless: run_demo on a thread of its own through the
// tests' runner (testing/demo_run), on the test side, passes counted after each unlock over a
// fixed wall time. The modes (Mode below) run on their own, round after round, and then in blocks
// of passes that take turns with idle blocks within one run, where the targets are read: separate
// runs here differ by more than the effects measured. With --window the demo presents to the
// system's own window instead (SDL's driver as SDL_VIDEODRIVER chooses it, Wayland, Win32), where
// presenting costs what it costs on a desktop.
// Also measures the processor time of a demo waiting in a Space wait, reports resident memory,
// and with --soak-seconds N runs idle for N seconds to show whether it grows.

#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <time.h>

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

#include "platform/drawing/band_threads.h"
#include "platform/drawing/blend.h"
#include "platform/drawing/recorded_drawing.h"
#include "platform/drawing/screen_target.h"
#include "platform/keys/key_state.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"
#include "platform/test_side/test_side.h"
#include "testing/demo_run.h"
#include "testing/resident_memory.h"
#include "testing/side_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

using side_keys::A;
using side_keys::ESCAPE;
using side_keys::SPACE;
using side_keys::Z;

// Off with --window: the demo's window is the system's own.
bool on_test_side = true;

// Keys go straight into the key table under the screen lock, as a window cycle puts them, where
// no window system can give them: a real window's keys come from its user, and between the blocks
// of a run in turn, and on every pass of A/Z alternating, they change far more often than any
// side's cycle takes keys in (every 10 ms; a block of 100 passes takes 3 to 6 ms here). A switch
// through the test side would hold the demo up at every block, or leave passes out, and A and Z
// held ÷ idle in turn then read 0.55 to 0.64 where the separate runs and the blocks that change
// at once read 0.50.
void put_in_key_table(SideKey key, bool down) {
    ScreenLockScope locked;
    if (locked.screen_open()) keyboard_hold(side_key_event(key, down));
}

// Presses (down) or releases `key`: on the test side as its window system gives a key, held from
// its next cycle on; in a real window at once.
void send_key(SideKey key, bool down) {
    if (on_test_side) {
        push_side_key(key, down);
    } else {
        put_in_key_table(key, down);
    }
}

// Presses A and Z for a run that holds them from its start: on the test side as a window system
// gives keys, which this waits until its cycles hold.
void press_a_and_z() {
    send_key(A, true);
    send_key(Z, true);
    if (on_test_side) test_side::wait_for_cycles(2);
}

#ifdef _WIN32
long peak_resident_kib() { return static_cast<long>(process_memory_counters().PeakWorkingSetSize / 1024); }
#else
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

// One way of running the demo's loop.
struct Mode {
    const char* name;
    Keys keys = Keys::none;
    bool presenting = true;
    bool recorded = true;  // drawing on the locked screen recorded and run in bands
};
constexpr Mode IDLE{"idle"};
// Every pass changes the falloff once (A held on one pass, Z on the next): one rebuild a pass.
constexpr Mode A_Z_ALTERNATING{"A/Z alternating", Keys::alternate_a_z};
// Both held throughout: two rebuilds a pass.
constexpr Mode A_AND_Z_HELD{"A and Z held", Keys::hold_a_and_z};
// The window thread copies the marked lines but never presents.
constexpr Mode NOT_PRESENTING{"idle, not presenting", Keys::none, false};
// Every put and text drawn at once, the way drawing on the screen worked before it was recorded.
constexpr Mode DRAWING_AT_ONCE{"idle, drawing at once", Keys::none, true, false};

// Presenting costs the window thread about a millisecond a cycle, outside the lock, which the
// drawing threads feel only as one core less now and then.
constexpr double PRESENTING_TARGET = 0.9;

// Passes a block: enough that the window thread's copies, about every 10 ms, fall into both
// kinds in proportion.
constexpr int BLOCK_PASSES = 100;

// The times of an idle block and of the other kind's block after it.
struct BlockPair {
    double idle_seconds;
    double other_seconds;
};

// A run: passes of one mode, or, with other_in_turn, blocks of idle passes taking turns with
// blocks of that mode.
struct Plan {
    std::string name;
    Mode mode;
    std::optional<Mode> other_in_turn;
    double warm_up_seconds = 0;
    double measured_seconds = 0;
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

// The mode's switches of the test hooks, in force from the next pass on.
void set_switches(const Mode& mode) {
    set_presenting(mode.presenting);
    set_screen_drawing_recorded(mode.recorded);
}

// Runs the demo through one plan, steering it from the hook after each pass (on the demo's
// thread, with the screen unlocked).
class PassCounter {
public:
    explicit PassCounter(const Plan& plan) : plan_(plan) {}

    Outcome run() {
        DemoRun demo;
        demo.record_frames = false;
        demo.on_test_side = on_test_side;
        demo.after_open = [this] {
            set_switches(plan_.mode);
            if (plan_.mode.keys == Keys::hold_a_and_z) press_a_and_z();
        };
        demo.after_pass = [this](int passes, const Image&) { after_pass(passes); };
        {
            ResidentSampler sampler;
            outcome_.exit_code = demo.run();
            outcome_.highest_resident_kib = sampler.highest_kib();
        }
        set_switches(IDLE);
        outcome_.finished = escape_pressed_ && outcome_.exit_code == 0;
        return outcome_;
    }

private:
    const Mode& current_mode() const { return in_other_block_ ? *plan_.other_in_turn : plan_.mode; }

    void after_pass(int passes) {
        const Clock::time_point now = Clock::now();
        if (passes == 1) first_pass_ = now;
        if (escape_pressed_) return;
        const double since_first = Seconds(now - first_pass_).count();
        if (plan_.resident_probe_seconds >= 0 && outcome_.resident_at_probe_kib == 0 &&
            since_first >= plan_.resident_probe_seconds) {
            outcome_.resident_at_probe_kib = resident_kib();
        }
        if (!measure_start_ && since_first >= plan_.warm_up_seconds) {
            measure_start_ = now;
            passes_at_start_ = passes;
            block_start_ = now;
            // A real window that became active after the keys were first pressed has released
            // them, as an activation does; the test side has no activation.
            if (!on_test_side && plan_.mode.keys == Keys::hold_a_and_z) press_a_and_z();
        }
        if (!measure_start_) return;
        if (Seconds(now - *measure_start_).count() >= plan_.measured_seconds) {
            finish(passes, now);
            return;
        }
        const int measured_passes = passes - passes_at_start_;
        if (plan_.other_in_turn && measured_passes > 0 && measured_passes % BLOCK_PASSES == 0) end_block(now);
        if (current_mode().keys == Keys::alternate_a_z) hold_one_of_a_and_z(passes);
    }

    void finish(int passes, Clock::time_point now) {
        outcome_.passes = passes - passes_at_start_;
        outcome_.seconds = Seconds(now - *measure_start_).count();
        outcome_.resident_at_end_kib = resident_kib();
        // What else is held goes with the screen: a screen opens with no key held.
        send_key(ESCAPE, true);
        escape_pressed_ = true;
    }

    // A block ends after its last pass (the first idle one starts with the measured time); the
    // next kind holds from the next pass on.
    void end_block(Clock::time_point now) {
        const double block_seconds = Seconds(now - block_start_).count();
        block_start_ = now;
        if (in_other_block_) {
            outcome_.block_pairs.push_back({idle_block_seconds_, block_seconds});
        } else {
            idle_block_seconds_ = block_seconds;
        }
        in_other_block_ = !in_other_block_;
        // The keys change at once in the key table (put_in_key_table says why).
        const Mode& next = current_mode();
        set_switches(next);
        put_in_key_table(A, next.keys == Keys::hold_a_and_z);
        put_in_key_table(Z, next.keys == Keys::hold_a_and_z);
    }

    // Each pass's controls see exactly one of the two held, so the falloff changes every pass.
    static void hold_one_of_a_and_z(int passes) {
        const bool a_turn = passes % 2 == 1;
        put_in_key_table(a_turn ? Z : A, false);
        put_in_key_table(a_turn ? A : Z, true);
    }

    const Plan& plan_;
    Outcome outcome_;
    // Touched only on the demo's thread, in the hooks, until run returns.
    Clock::time_point first_pass_;
    std::optional<Clock::time_point> measure_start_;
    int passes_at_start_ = 0;
    bool escape_pressed_ = false;
    Clock::time_point block_start_;
    bool in_other_block_ = false;
    double idle_block_seconds_ = 0;
};

double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The processor time the whole demo (every thread of the process) takes while it waits for
// Space to be released, as a share of one core's time over `seconds`; negative when the demo
// did not run to its end. Space is pressed after a few passes; a thread of its own measures,
// since the waiting demo calls no hook, and then releases Space and presses Escape.
double space_wait_cpu_share(double seconds) {
    constexpr int PASSES_BEFORE = 20;
    constexpr auto SETTLE = std::chrono::milliseconds(300);  // the helpers' watch, and more
    double share = -1;
    std::thread measurer;
    DemoRun demo;
    demo.record_frames = false;
    demo.on_test_side = on_test_side;
    demo.after_pass = [&](int passes, const Image&) {
        if (passes != PASSES_BEFORE) return;
        send_key(SPACE, true);
        measurer = std::thread([&share, seconds, SETTLE] {
            std::this_thread::sleep_for(SETTLE);
            const double cpu_start = process_cpu_seconds();
            const Clock::time_point start = Clock::now();
            std::this_thread::sleep_for(Seconds(seconds));
            share = (process_cpu_seconds() - cpu_start) / Seconds(Clock::now() - start).count();
            send_key(SPACE, false);
            send_key(ESCAPE, true);
        });
    };
    const int exit_code = demo.run();
    if (measurer.joinable()) measurer.join();
    return exit_code == 0 ? share : -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A ratio of passes per second with its target, a lower bound; one without a target only shows
// where the time goes.
struct Figure {
    std::string name;
    double ratio;
    std::optional<double> at_least;
};

void print_figure(const Figure& figure) {
    if (!figure.at_least) {
        std::printf("%-48s %8.3f   %-8s\n", figure.name.c_str(), figure.ratio, "-");
        return;
    }
    std::printf("%-48s %8.3f   >= %-5g  %s\n", figure.name.c_str(), figure.ratio, *figure.at_least,
                figure.ratio >= *figure.at_least ? "met" : "NOT MET");
}

struct Options {
    double warm_up_seconds = 0.5;
    double measured_seconds = 2.0;
    int rounds = 5;
    double soak_seconds = 0;
    std::string blend_kernel;  // empty: the fastest
    bool own_window = false;
};

bool parse_seconds(const char* text, double& seconds) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0 && value <= 86400)) return false;
    seconds = value;
    return true;
}

bool parse_options(int argc, char** argv, Options& options) {
    // Every option but --window is a flag followed by its value.
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--window") {
            options.own_window = true;
            continue;
        }
        if (++i >= argc) return false;
        if (flag == "--blend-kernel") {
            options.blend_kernel = argv[i];
            continue;
        }
        double* target = nullptr;
        if (flag == "--seconds") target = &options.measured_seconds;
        if (flag == "--warm-up") target = &options.warm_up_seconds;
        if (flag == "--soak-seconds") target = &options.soak_seconds;
        double rounds = 0;
        if (flag == "--rounds") target = &rounds;
        if (target == nullptr || !parse_seconds(argv[i], *target)) return false;
        if (target == &rounds) {
            if (rounds < 1 || rounds > 1000 || rounds != static_cast<int>(rounds)) return false;
            options.rounds = static_cast<int>(rounds);
        }
    }
    return options.measured_seconds > 0;
}

// The plans of one round: each mode on its own, then each against idle in blocks taking turns.
std::vector<Plan> round_plans(const Options& options) {
    std::vector<Plan> plans;
    for (const Mode& mode : {IDLE, A_Z_ALTERNATING, A_AND_Z_HELD, NOT_PRESENTING, DRAWING_AT_ONCE}) {
        plans.push_back({mode.name, mode, std::nullopt, options.warm_up_seconds, options.measured_seconds});
    }
    for (const Mode& other : {A_Z_ALTERNATING, A_AND_Z_HELD, NOT_PRESENTING, DRAWING_AT_ONCE}) {
        plans.push_back({std::string("idle / ") + other.name, IDLE, other, options.warm_up_seconds, options.measured_seconds});
    }
    return plans;
}

// Every run of every round, by plan name.
struct Results {
    std::map<std::string, std::vector<double>> rates;  // passes per second, one a round
    // For runs in turn: every pair's rate of the other mode over the idle rate.
    std::map<std::string, std::vector<double>> other_over_idle;
    long highest_resident_kib = 0;

    // The median over rounds of a's rate over b's in the same round.
    double ratio_of_runs(const std::string& a, const std::string& b) const {
        const std::vector<double>& above = rates.at(a);
        const std::vector<double>& below = rates.at(b);
        std::vector<double> ratios;
        for (std::size_t i = 0; i < above.size() && i < below.size(); ++i) ratios.push_back(above[i] / below[i]);
        return median(ratios);
    }
    // The median over pairs of blocks of idle against `other`.
    double other_over_idle_in_turn(const Mode& other) const { return median(other_over_idle.at(std::string("idle / ") + other.name)); }
    double idle_over_other_in_turn(const Mode& other) const {
        std::vector<double> inverse;
        for (const double ratio : other_over_idle.at(std::string("idle / ") + other.name)) inverse.push_back(1 / ratio);
        return median(inverse);
    }
};

// Runs every plan, round after round; false when the demo ended early.
bool run_rounds(const Options& options, Results& results) {
    const std::vector<Plan> plans = round_plans(options);
    std::printf("\n%-6s %-30s %10s %9s %11s %14s\n", "round", "plan", "passes", "seconds", "passes/s", "top RSS (KiB)");
    for (int round = 1; round <= options.rounds; ++round) {
        for (const Plan& plan : plans) {
            const Outcome outcome = PassCounter(plan).run();
            if (!outcome.finished) {
                std::fprintf(stderr, "pass_rate_bench: the demo ended early in \"%s\" (exit code %d)\n", plan.name.c_str(),
                             outcome.exit_code);
                return false;
            }
            results.rates[plan.name].push_back(outcome.passes_per_second());
            results.highest_resident_kib = std::max(results.highest_resident_kib, outcome.highest_resident_kib);
            for (const BlockPair& pair : outcome.block_pairs) {
                if (pair.other_seconds > 0) results.other_over_idle[plan.name].push_back(pair.idle_seconds / pair.other_seconds);
            }
            std::printf("%-6d %-30s %10ld %9.3f %11.1f %14ld\n", round, plan.name.c_str(), outcome.passes, outcome.seconds,
                        outcome.passes_per_second(), outcome.highest_resident_kib);
        }
    }
    std::printf("\n%-30s %11s %11s %11s\n", "plan", "median /s", "lowest /s", "highest /s");
    for (const Plan& plan : plans) {
        const std::vector<double>& rates = results.rates[plan.name];
        const auto [lowest, highest] = std::minmax_element(rates.begin(), rates.end());
        std::printf("%-30s %11.1f %11.1f %11.1f\n", plan.name.c_str(), median(rates), *lowest, *highest);
    }
    return true;
}

// The targets are read from blocks in turn, since separate runs differ by more than the effects
// here (a run's memory and the threads' places decide its speed); the separate runs' ratios
// follow without targets. The pass with A and Z held has its target in frame_bench, against the
// least a pass that writes its picture twice can cost.
std::vector<Figure> figures_of(const Results& results) {
    return {
        {"recorded drawing / drawing at once, in turn", results.idle_over_other_in_turn(DRAWING_AT_ONCE), 1.5},
        {"A/Z alternating / idle, in turn", results.other_over_idle_in_turn(A_Z_ALTERNATING), 0.5},
        {"A and Z held / idle, in turn", results.other_over_idle_in_turn(A_AND_Z_HELD), 0.5},
        {"presenting / not presenting, in turn", results.idle_over_other_in_turn(NOT_PRESENTING), PRESENTING_TARGET},
        {"recorded drawing / drawing at once, separate runs", results.ratio_of_runs(IDLE.name, DRAWING_AT_ONCE.name), std::nullopt},
        {"A/Z alternating / idle, separate runs", results.ratio_of_runs(A_Z_ALTERNATING.name, IDLE.name), std::nullopt},
        {"A and Z held / idle, separate runs", results.ratio_of_runs(A_AND_Z_HELD.name, IDLE.name), std::nullopt},
        {"presenting / not presenting, separate runs", results.ratio_of_runs(IDLE.name, NOT_PRESENTING.name), std::nullopt},
    };
}

// Runs idle for the soak's length and compares resident memory at 5 s with the end; false when
// the demo ended early or memory could not be read.
bool soak(double seconds) {
    constexpr double PROBE_SECONDS = 5.0;
    const Plan plan{"soak", IDLE, std::nullopt, 0, std::max(seconds, PROBE_SECONDS + 1), PROBE_SECONDS};
    const Outcome outcome = PassCounter(plan).run();
    if (!outcome.finished) {
        std::fprintf(stderr, "pass_rate_bench: the demo ended early in the soak (exit code %d)\n", outcome.exit_code);
        return false;
    }
    const long growth = outcome.resident_at_end_kib - outcome.resident_at_probe_kib;
    std::printf("\nSoak, idle for %.0f s: %ld passes (%.1f/s); RSS %ld KiB at %.0f s, %ld KiB at the end: %+ld KiB  %s\n",
                outcome.seconds, outcome.passes, outcome.passes_per_second(), outcome.resident_at_probe_kib, PROBE_SECONDS,
                outcome.resident_at_end_kib, growth, growth <= 0 ? "no growth" : "GROWTH");
    return outcome.resident_at_probe_kib != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--rounds R] [--seconds S] [--warm-up S] [--soak-seconds N] [--blend-kernel K] [--window]\n"
                     "  --rounds R        times each plan runs, taking turns (default 5)\n"
                     "  --seconds S       measured time of each run (default 2)\n"
                     "  --warm-up S       passes run before measuring (default 0.5)\n"
                     "  --soak-seconds N  also run idle for N seconds and compare resident memory\n"
                     "                    at 5 s with the end\n"
                     "  --blend-kernel K  blend with kernel K (portable, sse2, avx2, avx512) instead of\n"
                     "                    the fastest, as the page's 128-bit kernel against sse2\n"
                     "  --window          present to the system's own window (SDL's driver as\n"
                     "                    SDL_VIDEODRIVER chooses it, Wayland, Win32), not the test side\n",
                     argv[0]);
        return 2;
    }
    if (!set_blend_kernel(options.blend_kernel)) {
        std::fprintf(stderr, "pass_rate_bench: this processor has no blend kernel named %s\n", options.blend_kernel.c_str());
        return 2;
    }
    on_test_side = !options.own_window;
    const bool background_found = std::filesystem::exists("ow.bmp");
    std::printf("Pass rate of the demo loop: %s, %s, %d drawing threads, blend kernel %s; %d rounds of each "
                "plan, %.1f s warm-up and %.1f s measured per run\n",
                on_test_side ? "on the test side" : "in the system's own window", background_found ? "ow.bmp found" : "no ow.bmp here (magenta background, same cost)", row_band_threads(),
                options.blend_kernel.empty() ? chosen_blend_kernel().name : options.blend_kernel.c_str(),
                options.rounds, options.warm_up_seconds, options.measured_seconds);

    Results results;
    if (!run_rounds(options, results)) return 1;
    std::printf("\n%-48s %8s   %-8s  %s\n", "figure (median of pairs of blocks, or of rounds)", "ratio", "target", "result");
    for (const Figure& figure : figures_of(results)) print_figure(figure);
    std::printf("(in turn: blocks of %d passes)\n", BLOCK_PASSES);

    constexpr double SPACE_WAIT_SECONDS = 2.0;
    const double share = space_wait_cpu_share(SPACE_WAIT_SECONDS);
    if (share < 0) {
        std::fprintf(stderr, "pass_rate_bench: the demo ended early in the Space wait\n");
        return 1;
    }
    std::printf("\nProcessor time in a Space wait, all threads, over %.0f s: %.2f %% of one core   <= 5 %%  %s\n",
                SPACE_WAIT_SECONDS, share * 100, share <= 0.05 ? "met" : "NOT MET");
    std::printf("Highest resident memory sampled (/proc/self/statm, every second): %ld KiB\n", results.highest_resident_kib);

    int status = 0;
    if (options.soak_seconds > 0 && !soak(options.soak_seconds)) status = 1;
    std::printf("\nPeak resident memory: %ld KiB (getrusage ru_maxrss)\n", peak_resident_kib());
    return status;
}
