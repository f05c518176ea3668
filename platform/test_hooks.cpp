/*
 * Holds the switches that tests set and the platform's threads read. One mutex guards the hooks
 * and another the kept window contents; both go in by move and out by copy, so no caller keeps a
 * reference into shared state. The on/off switches are atomics read without a lock. Waiting for
 * cycles uses the screen's own mutex and condition variable instead.
 */
#include "platform/test_hooks.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/screen_record.h"
#include "platform/window.h"

namespace {

std::mutex hooks_mutex;
PlatformHooks hooks;
// Lets every unlock skip the hooks' mutex while none is set, which is always in the program.
std::atomic<bool> hooks_set{false};

std::atomic<bool> presenting{true};
std::atomic<bool> keeping_contents{false};
std::mutex contents_mutex;
WindowContents kept_contents;

}  // namespace

void set_platform_hooks(PlatformHooks new_hooks) {
    std::lock_guard guard(hooks_mutex);
    // Computed before the move below, which may leave new_hooks empty.
    hooks_set.store(new_hooks.after_open || new_hooks.after_unlock || new_hooks.end_process, std::memory_order_release);
    hooks = std::move(new_hooks);
}

PlatformHooks platform_hooks() {
    std::lock_guard guard(hooks_mutex);
    return hooks;
}

void call_after_open_hook() {
    // Runs a copy with hooks_mutex already released, so a hook may itself call set_platform_hooks.
    if (const PlatformHooks active = platform_hooks(); active.after_open) active.after_open();
}

void call_after_unlock_hook(const Image& screen) {
    if (!hooks_set.load(std::memory_order_acquire)) return;
    if (const PlatformHooks active = platform_hooks(); active.after_unlock) active.after_unlock(screen);
}

bool wait_for_window_cycles(int cycles) {
    Screen* screen = current_screen();
    if (screen == nullptr) return false;
    std::unique_lock guard(screen->cycle_mutex);
    // With 7 cycles completed and 2 asked for, the target is 9. A negative count becomes 0, which
    // returns true without waiting.
    const std::uint64_t target = screen->cycles_completed + static_cast<std::uint64_t>(std::max(cycles, 0));
    screen->cycle_changed.wait(guard, [&] { return screen->cycles_completed >= target || screen->window_finished; });
    return screen->cycles_completed >= target;
}

void keep_window_contents(bool on) { keeping_contents.store(on); }

WindowContents window_contents() {
    std::lock_guard guard(contents_mutex);
    return kept_contents;
}

void set_presenting(bool on) { presenting.store(on); }

bool presenting_on() { return presenting.load(std::memory_order_relaxed); }

bool keeping_window_contents() { return keeping_contents.load(std::memory_order_relaxed); }

void keep_window_contents_copy(WindowContents contents) {
    std::lock_guard guard(contents_mutex);
    kept_contents = std::move(contents);
}
