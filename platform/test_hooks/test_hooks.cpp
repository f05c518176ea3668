/*
 * Keeps the switches, hooks and counters that tests set, and answers the platform from them
 * through three function tables installed as the program starts. The simple switches are atomics,
 * and the larger values sit behind mutexes, since tests and the window side may use them from
 * different threads. For waits, screen_opened marks the window as running, cycle_finished counts
 * and wakes, and window_finished releases whoever still waits. Key counts go by a rising number: a
 * test asks, a later cycle answers under the screen lock, and the test compares numbers.
 */
#include "platform/test_hooks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/drawing/drawing_hooks.h"
#include "platform/drawing/screen_target.h"
#include "platform/keys/key_state.h"
#include "platform/keys/typed_queue.h"
#include "platform/program/program_hooks.h"
#include "platform/screen/screen_hooks.h"
#include "platform/screen/shared_screen.h"
#include "platform/screen/window_cycle.h"

namespace {

std::mutex hooks_mutex;
PlatformHooks hooks;
// Lets every unlock skip the hooks' mutex while none is set.
std::atomic<bool> hooks_set{false};

std::atomic<bool> presenting_switch{true};
std::atomic<bool> keeping_contents{false};
std::mutex contents_mutex;
WindowContents kept_contents;
// Presents since the program started; the window side's thread alone counts them.
std::uint64_t presents = 0;

// The window side's cycles, for those who wait on them. While `window_running`, the screen is
// open and cannot be closed past a holder of the mutex: the side's end waits for it.
std::mutex cycles_mutex;
std::condition_variable cycles_changed;
std::uint64_t cycles_completed = 0;
bool window_running = false;

std::atomic<bool> drawing_recorded{LIGHTDEMO_DRAWING_RECORDED != 0};
// Null for the fastest kernel.
std::atomic<BlendRowFunction> chosen_blend{nullptr};

std::atomic<bool> test_clock_set{false};
std::mutex clock_mutex;
std::function<double()> test_clock;

std::atomic<unsigned> key_counts_asked{0};
// The last ask answered, beside key_counts, so that a cycle sees without the mutex that none waits.
std::atomic<unsigned> key_counts_answered{0};
std::mutex key_counts_mutex;
WindowKeyCounts key_counts;

// The key counts, under the screen lock: how many PC codes are held, and how many typed keys
// wait in the queue.
int held_key_codes() {
    int held = 0;
    // Code 0 is left out; codes 1 to 127 are counted.
    for (int code = 1; code < 128; ++code) held += key_code_held(code) ? 1 : 0;
    return held;
}
int typed_key_count() { return static_cast<int>(key_state_detail::typed.size()); }

WindowContents copy_of(const WindowPixels& shown) {
    WindowContents contents;
    contents.width = shown.width;
    contents.height = shown.height;
    const auto width = static_cast<std::size_t>(shown.width);
    contents.pixels.resize(width * static_cast<std::size_t>(shown.height));
    for (int line = 0; line < shown.height; ++line) {
        // The pitch is in bytes and may exceed width * 4, so each row's start is computed from it;
        // the copy is packed without gaps.
        const auto* from = static_cast<const std::uint8_t*>(shown.rows) + static_cast<std::size_t>(line) * shown.pitch;
        std::uint32_t* to = contents.pixels.data() + static_cast<std::size_t>(line) * width;
        if (shown.layout == WindowPixels::Layout::xrgb_words) {
            std::memcpy(to, from, width * 4);
            // The top byte is cleared so that both layouts give the same 0x00RRGGBB words and can
            // be compared directly.
            for (std::size_t x = 0; x < width; ++x) to[x] &= 0x00FFFFFF;
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t* bytes = from + 4 * x;
                // The other layout holds red, green and blue as single bytes: 0x12, 0x34, 0x56
                // become 0x00123456, whatever the machine's byte order.
                to[x] = static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
            }
        }
    }
    return contents;
}

}  // namespace

// The screen's lock queue and line marks, which the screen keeps for itself (shared_screen.h).
struct ScreenProbe {
    static std::uint64_t lock_takers(Screen& screen) { return screen.lock_.queue_length(); }
    static std::vector<std::uint8_t> take_line_marks(Screen& screen) {
        // The swap leaves the screen a vector of the same size with every mark at zero, and the
        // flag is cleared with it so that the two agree.
        std::vector<std::uint8_t> marks(screen.line_marked_.size(), 0);
        marks.swap(screen.line_marked_);
        screen.any_line_marked_ = false;
        return marks;
    }
};

// ---- For tests and benchmarks ---------------------------------------------------------------

void set_platform_hooks(PlatformHooks new_hooks) {
    std::lock_guard guard(hooks_mutex);
    // Set under the mutex and before the move: a thread that sees the flag early then waits in
    // platform_hooks until the new hooks are in place.
    hooks_set.store(new_hooks.after_open || new_hooks.after_unlock || new_hooks.end_process, std::memory_order_release);
    hooks = std::move(new_hooks);
}

PlatformHooks platform_hooks() {
    std::lock_guard guard(hooks_mutex);
    // A copy, so that callers run a hook with the mutex released and the hook may itself call
    // set_platform_hooks.
    return hooks;
}

bool wait_for_window_cycles(int cycles) {
    std::unique_lock guard(cycles_mutex);
    if (!window_running) return false;
    // The count runs on across screens, so the target is relative: with 10 completed, a wait for 2
    // ends at 12. A zero or negative count is met at once.
    const std::uint64_t target = cycles_completed + static_cast<std::uint64_t>(std::max(cycles, 0));
    cycles_changed.wait(guard, [&] { return cycles_completed >= target || !window_running; });
    // Tested again because the wait also ends when the window does; a target reached just before
    // that still counts as success.
    return cycles_completed >= target;
}

void keep_window_contents(bool on) { keeping_contents.store(on); }

WindowContents window_contents() {
    std::lock_guard guard(contents_mutex);
    return kept_contents;
}

std::uint64_t screen_lock_takers() {
    // window_finished needs this mutex too, so the window side cannot report its end while the
    // queue is being read.
    std::lock_guard guard(cycles_mutex);
    Screen* screen = current_screen();
    return window_running && screen != nullptr ? ScreenProbe::lock_takers(*screen) : 0;
}

std::vector<std::uint8_t> take_screen_line_marks() {
    Screen* screen = current_screen();
    return screen != nullptr ? ScreenProbe::take_line_marks(*screen) : std::vector<std::uint8_t>{};
}

void set_presenting(bool on) { presenting_switch.store(on); }

void set_screen_drawing_recorded(bool on) { drawing_recorded.store(on); }

bool set_blend_kernel(std::string_view name) {
    if (name.empty()) {
        chosen_blend.store(nullptr);
        return true;
    }
    // Only kernels this processor can run are searched, so an unknown or unsupported name leaves
    // the earlier choice in force.
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        if (name != kernel.name) continue;
        chosen_blend.store(kernel.blend_row);
        return true;
    }
    return false;
}

bool screen_drawing_recorded() { return drawing_recorded.load(); }

void set_test_clock(std::function<double()> clock) {
    std::lock_guard guard(clock_mutex);
    test_clock_set.store(static_cast<bool>(clock));
    test_clock = std::move(clock);
}

int typed_keys_waiting() {
    ScreenLockScope locked;
    return locked.screen_open() ? typed_key_count() : 0;
}

// The first ask is number 1, which leaves 0 free to mean that none waits. Each caller gets a
// number of its own.
unsigned ask_window_key_counts() { return key_counts_asked.fetch_add(1) + 1; }

WindowKeyCounts window_key_counts() {
    std::lock_guard guard(key_counts_mutex);
    return key_counts;
}

// ---- The hooks the test hooks library installs in the platform (screen_hooks.h, drawing_hooks.h,
// program_hooks.h) ------------------------------------------------------------------------

namespace {

void screen_opened() {
    {
        std::lock_guard guard(cycles_mutex);
        window_running = true;
    }
    // Called after the mutex is released and the window marked as running, so that the hook can
    // itself wait for cycles; with the mutex still held, such a wait would deadlock.
    if (const PlatformHooks active = platform_hooks(); active.after_open) active.after_open();
}

void screen_unlocked(const Image& screen) {
    if (!hooks_set.load(std::memory_order_acquire)) return;
    if (const PlatformHooks active = platform_hooks(); active.after_unlock) active.after_unlock(screen);
}

bool presenting() { return presenting_switch.load(std::memory_order_relaxed); }

void presented(const CycleSteps& steps) {
    ++presents;
    if (!keeping_contents.load(std::memory_order_relaxed)) return;
    // The pixels are copied before the mutex is taken, so that readers of the kept contents are
    // held up only for the move.
    WindowContents contents = copy_of(steps.picture());
    contents.presents = presents;
    std::lock_guard guard(contents_mutex);
    kept_contents = std::move(contents);
}

unsigned key_counts_waiting_to_be_answered() {
    const unsigned ask = key_counts_asked.load();
    // Gives the newest ask only, so one answer serves the earlier ones too: after asks 3, 4 and 5,
    // answering 5 satisfies all three.
    return ask != key_counts_answered.load() ? ask : 0;
}

// The caller must hold the screen lock, as the held keys and the typed queue are read here. An ask
// already answered is ignored, so the answered number never goes back.
void answer_key_counts(unsigned ask) {
    std::lock_guard guard(key_counts_mutex);
    if (ask <= key_counts.answered) return;
    key_counts = WindowKeyCounts{ask, held_key_codes(), typed_key_count()};
    key_counts_answered.store(ask);
}

void cycle_finished() {
    std::lock_guard guard(cycles_mutex);
    ++cycles_completed;
    cycles_changed.notify_all();
}

void window_finished() {
    std::lock_guard guard(cycles_mutex);
    window_running = false;
    // Without this wake, a thread waiting for more cycles would sleep on, as no further cycle will
    // finish for this window.
    cycles_changed.notify_all();
}

bool drawing_recorded_switch(bool) { return drawing_recorded.load(std::memory_order_relaxed); }

BlendRowFunction blend_kernel_switch(BlendRowFunction built_in) {
    const BlendRowFunction chosen = chosen_blend.load(std::memory_order_relaxed);
    return chosen != nullptr ? chosen : built_in;
}

bool clock_reading(double& seconds) {
    if (!test_clock_set.load(std::memory_order_acquire)) return false;
    std::lock_guard guard(clock_mutex);
    // Looked at again under the mutex, since the clock may have been removed after the flag was
    // read. The clock runs with the mutex held, so it must not call set_test_clock.
    if (!test_clock) return false;
    seconds = test_clock();
    return true;
}

void process_end(int code) {
    // With no end_process hook set, this returns and leaves the ending to the caller; a hook that
    // throws passes its exception through here.
    if (const PlatformHooks active = platform_hooks(); active.end_process) active.end_process(code);
}

constexpr ScreenHooks screen_hooks{
    .opened = screen_opened,
    .unlocked = screen_unlocked,
    .presenting = presenting,
    .presented = presented,
    .key_counts_asked = key_counts_waiting_to_be_answered,
    .answer_key_counts = answer_key_counts,
    .cycle_finished = cycle_finished,
    .window_finished = window_finished,
};
constexpr DrawingHooks drawing_hooks{.screen_drawing_recorded = drawing_recorded_switch, .blend_kernel = blend_kernel_switch};
constexpr ProgramHooks program_hooks{.clock = clock_reading, .process_end = process_end};

// A program linked with the test hooks has them from its start, before any screen opens.
[[maybe_unused]] const bool hooks_installed = [] {
    set_screen_hooks(&screen_hooks);
    set_drawing_hooks(&drawing_hooks);
    set_program_hooks(&program_hooks);
    return true;
}();

}  // namespace
