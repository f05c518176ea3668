// The drawing of one frame on an open 800 × 600 screen, next to what the memory itself allows: a
// memcpy of one frame, and a "touch" that reads a frame of source pixels and reads and writes a
// frame of destination pixels, the least work an alpha put can do. Whole frames are timed in turn
// with a memcpy, drawn both ways (recorded and run in bands at the unlock, and at once), and so
// are the parts of a recorded frame; the pieces of a frame are timed drawn at once. Whole passes
// with A and Z held are timed in turn with passes that only write the user light's picture, the
// least any rebuild can cost. The rebuild is timed at six settings. After the library's own table
// a summary compares medians with targets.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "demo/controls.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/light.h"
#include "demo/light_rebuild.h"
#include "demo/overlay.h"
#include "platform/drawing/band_threads.h"
#include "platform/drawing/blend.h"
#include "platform/drawing/recorded_drawing.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/test_hooks.h"

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
constexpr std::size_t FRAME_PIXELS = std::size_t{SCREEN_WIDTH} * SCREEN_HEIGHT;

struct RebuildSetting {
    std::uint32_t intensity;
    double falloff;
    const char* label;
};

// The start-up settings, the largest glow the picture holds, a falloff reached by steps of 0.1
// from 0.5, and a wide dim glow and a tiny one.
constexpr RebuildSetting REBUILD_SETTINGS[] = {
    {255, 0.5, "255/0.5"},
    {255, 1.0, "255/1.0"},
    {505, 1.0, "505/1.0"},
    {255, 0.7000000000000001, "255/0.7000000000000001"},
    {100, 0.3, "100/0.3"},
    {5, 1.0, "5/1.0"},
};

using Clock = std::chrono::steady_clock;

double nanoseconds(Clock::duration span) { return std::chrono::duration<double, std::nano>(span).count(); }

// The demo's state as its own start-up leaves it, once the screen is open.
DemoState* scene = nullptr;

// The micro benchmarks hold the screen lock for their whole loop, as a frame does while drawing,
// so the window thread's copies never interleave with them.
class ScreenLocked {
public:
    ScreenLocked() { lock_screen(); }
    ~ScreenLocked() { unlock_screen(-1, -1); }
    ScreenLocked(const ScreenLocked&) = delete;
    ScreenLocked& operator=(const ScreenLocked&) = delete;
};

// Drawing at once for its scope: the pieces of a frame hold the lock for their whole loop, and
// recorded they would only be recorded.
class DrawingAtOnce {
public:
    DrawingAtOnce() : was_recorded_(screen_drawing_recorded()) { set_screen_drawing_recorded(false); }
    ~DrawingAtOnce() { set_screen_drawing_recorded(was_recorded_); }
    DrawingAtOnce(const DrawingAtOnce&) = delete;
    DrawingAtOnce& operator=(const DrawingAtOnce&) = delete;

private:
    bool was_recorded_;
};

void set_frame_bytes(benchmark::State& state, std::size_t frames) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frames * FRAME_PIXELS * 4));
}

void memcpy_frame(benchmark::State& state) {
    std::vector<std::uint32_t> source(FRAME_PIXELS, 0x12345678);
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), FRAME_PIXELS * 4);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

// Writes a light's whole picture with memset: what the rebuild's writing alone costs.
void memset_picture(benchmark::State& state) {
    Light light;
    if (light.is_ready != FLAG_ON) {
        state.SkipWithError("no picture for the light");
        return;
    }
    Image* picture = light.image.get();
    const std::size_t bytes = std::size_t{picture->pitch} * picture->height;
    int value = 0;
    for (auto _ : state) {
        std::memset(image_row(picture, 0), ++value & 0xFF, bytes);
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
    }
}

// Reads every source pixel and reads and writes every destination pixel. The mask is zero, but
// the compiler cannot know it, so neither the reads nor the stores can be dropped.
void touch_frame(benchmark::State& state) {
    std::vector<std::uint32_t> source(FRAME_PIXELS, 0x12345678);
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0x9ABCDEF0);
    std::uint32_t mask = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mask);
        std::uint32_t* d = destination.data();
        const std::uint32_t* s = source.data();
        for (std::size_t i = 0; i < FRAME_PIXELS; ++i) d[i] += s[i] & mask;
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

// The same, with the source rows as far apart as in a light's picture: the least work of an
// alpha put of a light, memory access pattern included.
void touch_light_rows(benchmark::State& state) {
    const Image* picture = scene->fixed_light->image.get();
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0x9ABCDEF0);
    std::uint32_t mask = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mask);
        for (int row = 0; row < SCREEN_HEIGHT; ++row) {
            std::uint32_t* d = destination.data() + std::size_t{SCREEN_WIDTH} * row;
            const std::uint32_t* s = image_row(picture, row);
            for (int i = 0; i < SCREEN_WIDTH; ++i) d[i] += s[i] & mask;
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

void copy_background(benchmark::State& state) {
    DrawingAtOnce at_once;
    ScreenLocked locked;
    for (auto _ : state) {
        put_image(nullptr, 0, 0, scene->background.get(), BlitMode::copy);
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

void alpha_put(benchmark::State& state, const Light& light) {
    DrawingAtOnce at_once;
    ScreenLocked locked;
    for (auto _ : state) {
        put_image(nullptr, light.x, light.y, light.image.get(), BlitMode::alpha);
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

void alpha_fixed_light(benchmark::State& state) { alpha_put(state, *scene->fixed_light); }
void alpha_user_light(benchmark::State& state) { alpha_put(state, *scene->user_light); }

void overlay(benchmark::State& state) {
    DrawingAtOnce at_once;
    ScreenLocked locked;
    for (auto _ : state) {
        draw_overlay(*scene);
        benchmark::ClobberMemory();
    }
}

// Each blend kernel this processor runs, over the fixed light's visible part, without put_image.
void blend_kernel(benchmark::State& state, BlendKernel kernel) {
    const Image* picture = scene->fixed_light->image.get();
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0xFF808080);
    for (auto _ : state) {
        for (int row = 0; row < SCREEN_HEIGHT; ++row) {
            kernel.blend_row(destination.data() + std::size_t{SCREEN_WIDTH} * row, image_row(picture, row), SCREEN_WIDTH);
        }
        benchmark::ClobberMemory();
    }
    set_frame_bytes(state, 1);
}

void draw_one_frame() {
    lock_screen();
    draw_frame(*scene);
    unlock_screen(-1, -1);
}

// One pass's drawing as the frame loop does it, lock and unlock included, while the window
// thread keeps copying the marked lines about every 10 ms: recorded and run in bands, or at once.
void whole_frame(benchmark::State& state, bool recorded) {
    set_screen_drawing_recorded(recorded);
    for (auto _ : state) draw_one_frame();
    set_screen_drawing_recorded(true);
}

// Times of things timed in turn, iteration by iteration, in nanoseconds by name: the summary
// takes each figure from two of the same benchmark's.
std::map<std::string, std::vector<double>> times_in_turn;

// A memcpy of one frame and a whole frame drawn both ways, timed in turn, so that the machine's
// slow spells weigh on all three alike.

void frames_in_turn(benchmark::State& state) {
    std::vector<std::uint32_t> source(FRAME_PIXELS, 0x12345678);
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0);
    // Each frame timed follows a frame drawn the same way, as frames follow one another in the
    // program's loop: the band threads are awake, and each holds in its cache the rows it drew.
    const auto timed_frame = [](bool recorded) {
        set_screen_drawing_recorded(recorded);
        draw_one_frame();
        const auto start = Clock::now();
        draw_one_frame();
        return nanoseconds(Clock::now() - start);
    };
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(destination.data(), source.data(), FRAME_PIXELS * 4);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        times_in_turn["frame: memcpy"].push_back(nanoseconds(Clock::now() - start));
        times_in_turn["frame: at once"].push_back(timed_frame(false));
        const double recorded = timed_frame(true);
        times_in_turn["frame: recorded"].push_back(recorded);
        state.SetIterationTime(recorded / 1e9);
    }
}

void empty_band(void*, int, int) {}

// The parts of a recorded frame timed in turn with a memcpy of the frame: taking the lock,
// recording the frame (the demo's own drawing calls), running the recording in bands, the unlock,
// and a job of as many bands that does nothing, which is what handing bands to the helpers and
// waiting for them costs.
void frame_parts_in_turn(benchmark::State& state) {
    std::vector<std::uint32_t> source(FRAME_PIXELS, 0x12345678);
    std::vector<std::uint32_t> destination(FRAME_PIXELS, 0);
    set_screen_drawing_recorded(true);
    draw_one_frame();
    for (auto _ : state) {
        const auto copy_start = Clock::now();
        std::memcpy(destination.data(), source.data(), FRAME_PIXELS * 4);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
        const auto copy_end = Clock::now();
        draw_one_frame();
        const auto lock_start = Clock::now();
        lock_screen();
        const auto record_start = Clock::now();
        draw_frame(*scene);
        const auto run_start = Clock::now();
        run_recorded_drawing();
        const auto unlock_start = Clock::now();
        unlock_screen(-1, -1);
        const auto empty_start = Clock::now();
        run_in_bands_of(SCREEN_HEIGHT, SCREEN_BAND_ROWS, empty_band, nullptr);
        const auto end = Clock::now();
        times_in_turn["parts: memcpy"].push_back(nanoseconds(copy_end - copy_start));
        times_in_turn["parts: lock"].push_back(nanoseconds(record_start - lock_start));
        times_in_turn["parts: record"].push_back(nanoseconds(run_start - record_start));
        times_in_turn["parts: run"].push_back(nanoseconds(unlock_start - run_start));
        times_in_turn["parts: unlock"].push_back(nanoseconds(empty_start - unlock_start));
        times_in_turn["parts: empty job"].push_back(nanoseconds(end - empty_start));
        state.SetIterationTime(nanoseconds(empty_start - lock_start) / 1e9);
    }
}

// Three passes timed in turn, iteration by iteration, so that the machine's slow spells weigh on
// all three alike: an idle one; one with A and Z held, where the controls change the user light's
// falloff up and back down, each change a rebuild, before the frame; and one that writes the user
// light's picture twice with memset before its frame, the least any rebuild that writes every
// pixel can cost. Its picture is rebuilt untimed between the writes and the frame, so that the
// frame blends the light as the others do, after writes of the same picture.

void passes_in_turn(benchmark::State& state) {
    Light& light = *scene->user_light;
    const double start_falloff = light.falloff;
    Image* picture = light.image.get();
    const std::size_t bytes = std::size_t{picture->pitch} * picture->height;
    const auto frame = draw_one_frame;
    int value = 0;
    for (auto _ : state) {
        // As in the idle loop, the idle pass follows a frame.
        frame();
        const auto idle_start = Clock::now();
        frame();
        const auto both_keys_start = Clock::now();
        set_falloff(light, light.falloff + FALLOFF_STEP);
        set_falloff(light, light.falloff - FALLOFF_STEP);
        frame();
        const auto writes_start = Clock::now();
        for (int write = 0; write < 2; ++write) {
            std::memset(image_row(picture, 0), ++value & 0xFF, bytes);
            benchmark::DoNotOptimize(picture);
            benchmark::ClobberMemory();
        }
        const auto writes_end = Clock::now();
        rebuild(light);
        const auto writes_frame_start = Clock::now();
        frame();
        const auto end = Clock::now();
        times_in_turn["pass: idle"].push_back(nanoseconds(both_keys_start - idle_start));
        times_in_turn["pass: A and Z held"].push_back(nanoseconds(writes_start - both_keys_start));
        times_in_turn["pass: two writes"].push_back(nanoseconds(writes_end - writes_start) + nanoseconds(end - writes_frame_start));
        state.SetIterationTime(nanoseconds(writes_start - both_keys_start) / 1e9);
    }
    // The later benchmarks see the scene as start-up left it.
    set_falloff(light, start_falloff);
}

// Gives the light the setting, or marks the benchmark skipped when it has no picture.
bool set_up(benchmark::State& state, Light& light, RebuildSetting setting) {
    if (light.is_ready != FLAG_ON) {
        state.SkipWithError("no picture for the light");
        return false;
    }
    light.intensity = setting.intensity;
    light.falloff = setting.falloff;
    return true;
}

// One rebuild after another of the same light; every one writes every pixel of the picture,
// whatever it held. A null kernel means rebuild_per_pixel.
void rebuild_at(benchmark::State& state, RebuildSetting setting, const RebuildKernel* kernel) {
    Light light;
    if (!set_up(state, light, setting)) return;
    for (auto _ : state) {
        if (kernel != nullptr) {
            rebuild_with(light, *kernel);
        } else {
            rebuild_per_pixel(light);
        }
        benchmark::DoNotOptimize(light.image);
        benchmark::ClobberMemory();
    }
}

// Each setting's rebuild timed in turn with a memset of the same picture, iteration by iteration,
// so that a slow spell of the machine, which can last for seconds here, weighs on both sides of
// their ratio alike. The library reports the rebuild's time; the summary takes both medians from
// every iteration of every repetition.
struct InTurnTimes {
    std::vector<double> memset_ns;
    std::vector<double> rebuild_ns;
};
std::map<std::string, InTurnTimes> in_turn_times;

void rebuild_in_turn_with_memset(benchmark::State& state, RebuildSetting setting) {
    Light light;
    if (!set_up(state, light, setting)) return;
    Image* picture = light.image.get();
    const std::size_t bytes = std::size_t{picture->pitch} * picture->height;
    InTurnTimes& times = in_turn_times[setting.label];
    int value = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memset(image_row(picture, 0), ++value & 0xFF, bytes);
        benchmark::DoNotOptimize(picture);
        benchmark::ClobberMemory();
        const auto middle = Clock::now();
        rebuild(light);
        benchmark::DoNotOptimize(light.image);
        benchmark::ClobberMemory();
        const auto stop = Clock::now();
        times.memset_ns.push_back(nanoseconds(middle - start));
        times.rebuild_ns.push_back(nanoseconds(stop - middle));
        state.SetIterationTime(nanoseconds(stop - middle) / 1e9);
    }
}

std::optional<double> median_of(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<double> in_turn(const std::string& name) { return median_of(times_in_turn[name]); }

// Medians by name, in nanoseconds, as the runs come in; a single run stands in for its median
// when repetitions are turned off.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    explicit CollectingReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            const double nanoseconds = run.GetAdjustedRealTime() * nanoseconds_per(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_[name] = nanoseconds;
            } else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1) {
                medians_[name] = nanoseconds;
            }
        }
    }

    std::optional<double> median(const std::string& name) const {
        const auto found = medians_.find(name);
        if (found == medians_.end()) return std::nullopt;
        return found->second;
    }

private:
    static double nanoseconds_per(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kNanosecond: break;
        }
        return 1.0;
    }

    std::map<std::string, double> medians_;
};

// A ratio of two medians; one without a target only shows where the time goes.
struct Figure {
    std::string name;
    std::optional<double> numerator;    // ns
    std::optional<double> denominator;  // ns
    std::optional<double> at_most;      // the target: the ratio must not exceed it
};

void print_summary(const std::vector<Figure>& figures) {
    std::printf("\nSummary (medians; times in microseconds)\n");
    std::printf("%-52s %11s %11s %8s %9s  %s\n", "figure", "numerator", "denominator", "ratio", "target", "result");
    for (const Figure& figure : figures) {
        char target[32] = "-";
        if (figure.at_most) std::snprintf(target, sizeof target, "<= %g", *figure.at_most);
        if (!figure.numerator || !figure.denominator || *figure.denominator <= 0) {
            std::printf("%-52s %11s %11s %8s %9s  not measured\n", figure.name.c_str(), "-", "-", "-", target);
            continue;
        }
        const double ratio = *figure.numerator / *figure.denominator;
        const char* result = !figure.at_most ? "" : ratio <= *figure.at_most ? "met" : "NOT MET";
        std::printf("%-52s %11.1f %11.1f %8.3f %9s  %s\n", figure.name.c_str(), *figure.numerator / 1e3,
                    *figure.denominator / 1e3, ratio, target, result);
    }
}

// Medians of nine repetitions unless the command line says otherwise; later flags win. False
// when the command line has flags that neither the library nor this program knows.
bool initialize_benchmarks(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=9";
    static char aggregates_only[] = "--benchmark_report_aggregates_only=true";
    static char min_time[] = "--benchmark_min_time=0.1";
    std::vector<char*> args{argv[0], repetitions, aggregates_only, min_time};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int arg_count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&arg_count, args.data());
    return !benchmark::ReportUnrecognizedArguments(arg_count, args.data());
}

constexpr auto UNIT = benchmark::kMicrosecond;

void register_frame_benchmarks() {
    benchmark::RegisterBenchmark("memcpy_frame", memcpy_frame)->Unit(UNIT);
    benchmark::RegisterBenchmark("memset_picture", memset_picture)->Unit(UNIT);
    benchmark::RegisterBenchmark("touch_frame", touch_frame)->Unit(UNIT);
    benchmark::RegisterBenchmark("touch_light_rows", touch_light_rows)->Unit(UNIT);
    benchmark::RegisterBenchmark("copy_background", copy_background)->Unit(UNIT);
    benchmark::RegisterBenchmark("alpha_fixed_light", alpha_fixed_light)->Unit(UNIT);
    benchmark::RegisterBenchmark("alpha_user_light", alpha_user_light)->Unit(UNIT);
    benchmark::RegisterBenchmark("overlay", overlay)->Unit(UNIT);
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        benchmark::RegisterBenchmark((std::string("blend_kernel/") + kernel.name).c_str(), blend_kernel, kernel)->Unit(UNIT);
    }
    benchmark::RegisterBenchmark("whole_frame/at_once", whole_frame, false)->Unit(UNIT);
    benchmark::RegisterBenchmark("whole_frame/recorded", whole_frame, true)->Unit(UNIT);
    benchmark::RegisterBenchmark("frames_in_turn", frames_in_turn)->UseManualTime()->Unit(UNIT);
    benchmark::RegisterBenchmark("frame_parts_in_turn", frame_parts_in_turn)->UseManualTime()->Unit(UNIT);
    benchmark::RegisterBenchmark("passes_in_turn", passes_in_turn)->UseManualTime()->Unit(UNIT);
}

// rebuild's own kernel, then plain, then every other kernel, one setting after another.
void register_rebuild_benchmarks() {
    const RebuildKernel& chosen = chosen_rebuild_kernel();
    for (const RebuildSetting& setting : REBUILD_SETTINGS) {
        benchmark::RegisterBenchmark((std::string("rebuild/") + setting.label).c_str(), rebuild_at, setting, &chosen)
            ->Unit(UNIT);
        benchmark::RegisterBenchmark((std::string("rebuild_in_turn_with_memset/") + setting.label).c_str(),
                                     rebuild_in_turn_with_memset, setting)
            ->UseManualTime()
            ->Unit(UNIT);
        benchmark::RegisterBenchmark((std::string("rebuild_per_pixel/") + setting.label).c_str(), rebuild_at, setting,
                                     nullptr)
            ->Unit(UNIT);
        for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
            if (&kernel == &chosen) continue;
            benchmark::RegisterBenchmark((std::string("rebuild_kernel/") + kernel.name + "/" + setting.label).c_str(),
                                         rebuild_at, setting, &kernel)
                ->Unit(UNIT);
        }
    }
}

using Medians = std::function<std::optional<double>(const std::string&)>;

std::vector<Figure> frame_figures(const Medians& median) {
    const auto memcpy_time = median("memcpy_frame");
    return {
        {"frame recorded / memcpy, in turn", in_turn("frame: recorded"), in_turn("frame: memcpy"), 1.0},
        {"frame at once / memcpy, in turn", in_turn("frame: at once"), in_turn("frame: memcpy"), std::nullopt},
        {"frame recorded / frame at once, in turn", in_turn("frame: recorded"), in_turn("frame: at once"), std::nullopt},
        {"alpha put at once, fixed light / memcpy", median("alpha_fixed_light"), memcpy_time, 1.3},
        {"alpha put at once, user light / memcpy", median("alpha_user_light"), memcpy_time, 1.3},
    };
}

// A rebuild cannot cost less than writing its picture, and a pass after writing a 4 MiB picture
// is bound by that traffic, so the pass with A and Z held is held to the floor of a pass that
// only writes its picture twice, not to the idle pass.
std::vector<Figure> pass_figures() {
    return {
        {"pass with A and Z held / writing its picture twice, in turn", in_turn("pass: A and Z held"),
         in_turn("pass: two writes"), 1.2},
        {"pass with A and Z held / idle pass, in turn", in_turn("pass: A and Z held"), in_turn("pass: idle"), std::nullopt},
        {"pass writing its picture twice / idle pass, in turn", in_turn("pass: two writes"), in_turn("pass: idle"),
         std::nullopt},
    };
}

std::vector<Figure> rebuild_figures(const Medians& median) {
    std::vector<Figure> figures;
    for (const RebuildSetting& setting : REBUILD_SETTINGS) {
        const InTurnTimes& times = in_turn_times[setting.label];
        figures.push_back({std::string("rebuild / memset of its picture, in turn, at ") + setting.label,
                           median_of(times.rebuild_ns), median_of(times.memset_ns), 1.0});
    }
    for (const RebuildSetting& setting : REBUILD_SETTINGS) {
        figures.push_back({std::string("rebuild / memset, each on its own, at ") + setting.label,
                           median(std::string("rebuild/") + setting.label), median("memset_picture"), std::nullopt});
    }
    for (const RebuildSetting& setting : REBUILD_SETTINGS) {
        figures.push_back({std::string("rebuild / rebuild_per_pixel at ") + setting.label,
                           median(std::string("rebuild/") + setting.label),
                           median(std::string("rebuild_per_pixel/") + setting.label), 0.03});
    }
    return figures;
}

std::vector<Figure> where_the_time_goes(const Medians& median) {
    const auto memcpy_time = median("memcpy_frame");
    const auto touch_rows = median("touch_light_rows");
    std::vector<Figure> figures{
        {"recorded frame: lock / memcpy, in turn", in_turn("parts: lock"), in_turn("parts: memcpy"), std::nullopt},
        {"recorded frame: record / memcpy, in turn", in_turn("parts: record"), in_turn("parts: memcpy"), std::nullopt},
        {"recorded frame: run in bands / memcpy, in turn", in_turn("parts: run"), in_turn("parts: memcpy"), std::nullopt},
        {"recorded frame: unlock / memcpy, in turn", in_turn("parts: unlock"), in_turn("parts: memcpy"), std::nullopt},
        {"empty job of 38 bands / memcpy, in turn", in_turn("parts: empty job"), in_turn("parts: memcpy"), std::nullopt},
        {"touch / memcpy", median("touch_frame"), memcpy_time, std::nullopt},
        {"touch of light rows / memcpy", touch_rows, memcpy_time, std::nullopt},
        {"alpha put, fixed light / touch of light rows", median("alpha_fixed_light"), touch_rows, std::nullopt},
        {"whole frame recorded / at once, each on its own", median("whole_frame/recorded"), median("whole_frame/at_once"),
         std::nullopt},
    };
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        figures.push_back({std::string("blend kernel ") + kernel.name + " / touch of light rows",
                           median(std::string("blend_kernel/") + kernel.name), touch_rows, std::nullopt});
    }
    const RebuildKernel& chosen = chosen_rebuild_kernel();
    for (const RebuildKernel& kernel : runnable_rebuild_kernels()) {
        if (&kernel == &chosen) continue;
        for (const RebuildSetting& setting : REBUILD_SETTINGS) {
            figures.push_back({std::string("rebuild kernel ") + kernel.name + " / memset at " + setting.label,
                               median(std::string("rebuild_kernel/") + kernel.name + "/" + setting.label),
                               median("memset_picture"), std::nullopt});
        }
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // Headless unless the caller chose a video driver.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (!initialize_benchmarks(argc, argv)) return 1;
    if (!open_screen(SCREEN_WIDTH, SCREEN_HEIGHT, 32)) {
        std::fprintf(stderr, "frame_bench: cannot open the screen: %s\n", screen_failure_reason().c_str());
        return 1;
    }
    // ow.bmp is read from the working folder, as the demo does; without it the background is
    // magenta, which costs the same to copy.
    DemoState state;
    start_up(state);
    state.shown_fps = 1234;  // a frame rate of four digits on the overlay
    scene = &state;
    if (state.user_light->is_ready != FLAG_ON || state.fixed_light->is_ready != FLAG_ON || !state.background) {
        std::fprintf(stderr, "frame_bench: no memory for the scene\n");
        return 1;
    }
    std::printf("Screen %dx%d, video driver %s, blend kernel %s, rebuild kernel %s, %d drawing threads\n", SCREEN_WIDTH,
                SCREEN_HEIGHT, screen_info().driver_name.c_str(), chosen_blend_kernel().name, chosen_rebuild_kernel().name,
                row_band_threads());

    register_frame_benchmarks();
    register_rebuild_benchmarks();
    CollectingReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const Medians median = [&](const std::string& name) { return reporter.median(name); };
    std::vector<Figure> figures;
    for (auto&& part : {frame_figures(median), pass_figures(), rebuild_figures(median), where_the_time_goes(median)}) {
        figures.insert(figures.end(), part.begin(), part.end());
    }
    print_summary(figures);

    scene = nullptr;
    shut_down(state);
    state.background.reset();
    close_screen();
    benchmark::Shutdown();
    return 0;
}
