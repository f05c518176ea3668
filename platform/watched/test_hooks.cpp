/*
 * Lets tests steer the platform and look into it. Tests call the first group of functions to store
 * switches, hooks or a clock; the platform's sources call the watch_ functions, which read that
 * state back. Simple values are atomics, while the hooks, window contents, clock and key counts
 * each sit behind a mutex of their own. Key counts travel as a numbered request: a test asks, the
 * platform sees the ask and answers it, and the test reads the answer.
 */
#include "platform/test_hooks.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/drawing/drawing_watch.h"
#include "platform/drawing/screen_target.h"
#include "platform/keys/key_state.h"
#include "platform/program/program_watch.h"
#include "platform/screen/screen_watch.h"
#include "platform/screen/shared_screen.h"

namespace {

std::mutex hooks_mutex;
PlatformHooks hooks;
// Lets every unlock skip the hooks' mutex while none is set.
std::atomic<bool> hooks_set{false};

std::atomic<bool> presenting_switch{true};
std::atomic<bool> keeping_contents{false};
std::mutex contents_mutex;
WindowContents kept_contents;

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

WindowContents copy_of(const WindowPixels& shown, std::uint64_t presents) {
    WindowContents contents;
    contents.width = shown.width;
    contents.height = shown.height;
    contents.presents = presents;
    const auto width = static_cast<std::size_t>(shown.width);
    contents.pixels.resize(width * static_cast<std::size_t>(shown.height));
    for (int line = 0; line < shown.height; ++line) {
        const auto* from = static_cast<const std::uint8_t*>(shown.rows) + static_cast<std::size_t>(line) * shown.pitch;
        std::uint32_t* to = contents.pixels.data() + static_cast<std::size_t>(line) * width;
        if (shown.layout == WindowPixels::Layout::xrgb_words) {
            std::memcpy(to, from, width * 4);
            // The top byte carries no colour, so it is cleared to let whole words be compared.
            for (std::size_t x = 0; x < width; ++x) to[x] &= 0x00FFFFFF;
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t* bytes = from + 4 * x;
                // Bytes 0x12, 0x34, 0x56 become 0x00123456; the fourth byte is left out.
                to[x] = static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
            }
        }
    }
    return contents;
}

}  // namespace

// ---- For tests and benchmarks ---------------------------------------------------------------

void set_platform_hooks(PlatformHooks new_hooks) {
    std::lock_guard guard(hooks_mutex);
    // Worked out before the move below, which may leave new_hooks empty. An unlock that still sees
    // the old true goes on to platform_hooks, waits for the mutex and tests its own hook again.
    hooks_set.store(new_hooks.after_open || new_hooks.after_unlock || new_hooks.end_process, std::memory_order_release);
    hooks = std::move(new_hooks);
}

PlatformHooks platform_hooks() {
    std::lock_guard guard(hooks_mutex);
    // A copy, so that a hook runs with the mutex free and may itself set or clear hooks.
    return hooks;
}

bool wait_for_window_cycles(int cycles) {
    // Held to the end, so that a close on another thread cannot free the screen under the wait.
    const std::shared_ptr<Screen> screen = share_current_screen();
    return screen != nullptr && screen->wait_for_cycles(cycles);
}

void keep_window_contents(bool on) { keeping_contents.store(on); }

WindowContents window_contents() {
    std::lock_guard guard(contents_mutex);
    return kept_contents;
}

std::uint64_t screen_lock_takers() {
    const std::shared_ptr<Screen> screen = share_current_screen();
    return screen != nullptr ? screen->lock_queue_length() : 0;
}

std::vector<std::uint8_t> take_screen_line_marks() {
    Screen* screen = current_screen();
    return screen != nullptr ? screen->take_line_marks() : std::vector<std::uint8_t>{};
}

void set_presenting(bool on) { presenting_switch.store(on); }

void set_screen_drawing_recorded(bool on) { drawing_recorded.store(on); }

bool set_blend_kernel(std::string_view name) {
    if (name.empty()) {
        chosen_blend.store(nullptr);
        return true;
    }
    for (const BlendKernel& kernel : runnable_blend_kernels()) {
        if (name != kernel.name) continue;
        chosen_blend.store(kernel.blend_row);
        return true;
    }
    // An unknown name leaves the earlier choice in force.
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

void hold_window_key(int key_id, int pc_scancode, bool down) {
    ScreenLockScope locked;
    // With no screen open the key is dropped.
    if (!locked.screen_open()) return;
    KeyInput input;
    input.kind = down ? KeyInput::Kind::press : KeyInput::Kind::release;
    input.key_id = key_id;
    input.pc_scancode = pc_scancode;
    keyboard_hold(input);
}

// Asks count from 1, since watch_key_counts_asked keeps 0 for none waiting. The caller's counts
// are there once `answered` in window_key_counts has reached the number returned.
unsigned ask_window_key_counts() { return key_counts_asked.fetch_add(1) + 1; }

WindowKeyCounts window_key_counts() {
    std::lock_guard guard(key_counts_mutex);
    return key_counts;
}

// ---- The points the platform's sources watch (screen_watch.h, drawing_watch.h, program_watch.h) --

void watch_screen_opened() {
    if (const PlatformHooks active = platform_hooks(); active.after_open) active.after_open();
}

void watch_screen_unlocked(const Image& screen) {
    if (!hooks_set.load(std::memory_order_acquire)) return;
    // The flag is also true when only another hook is set, hence the second test.
    if (const PlatformHooks active = platform_hooks(); active.after_unlock) active.after_unlock(screen);
}

void watch_process_end(int code) {
    if (const PlatformHooks active = platform_hooks(); active.end_process) active.end_process(code);
}

bool watch_presenting() { return presenting_switch.load(std::memory_order_relaxed); }

bool watch_keeps_window_contents() { return keeping_contents.load(std::memory_order_relaxed); }

void watch_keep_window_contents(const WindowPixels& shown, std::uint64_t presents) {
    // Copied before the lock, so that window_contents waits for no more than a move.
    WindowContents contents = copy_of(shown, presents);
    std::lock_guard guard(contents_mutex);
    kept_contents = std::move(contents);
}

bool watch_screen_drawing_recorded(bool) { return drawing_recorded.load(std::memory_order_relaxed); }

BlendRowFunction watch_blend_kernel(BlendRowFunction built_in) {
    const BlendRowFunction chosen = chosen_blend.load(std::memory_order_relaxed);
    return chosen != nullptr ? chosen : built_in;
}

bool watch_clock(double& seconds) {
    if (!test_clock_set.load(std::memory_order_acquire)) return false;
    std::lock_guard guard(clock_mutex);
    // The clock may have been cleared between the flag's test and the lock.
    if (!test_clock) return false;
    // Called with clock_mutex held, so a clock must not call set_test_clock, which takes the same
    // mutex.
    seconds = test_clock();
    return true;
}

unsigned watch_key_counts_asked() {
    const unsigned ask = key_counts_asked.load();
    // Asks made close together share one answer: with 3 and 4 both open this returns 4, and
    // answering 4 settles 3 too.
    return ask != key_counts_answered.load() ? ask : 0;
}

void watch_answer_key_counts(unsigned ask, int held, int waiting) {
    std::lock_guard guard(key_counts_mutex);
    // An answer to an older ask that arrives late must not replace a newer one.
    if (ask <= key_counts.answered) return;
    key_counts = WindowKeyCounts{ask, held, waiting};
    key_counts_answered.store(ask);
}
