#include "platform/test_hooks.h"

#include <atomic>
#include <mutex>

// The switches, the kept window contents and the waits for cycles belong to the window cycle
// (window_cycle.cpp), the count of typed keys to the keyboard.

namespace {

std::mutex hooks_mutex;
PlatformHooks hooks;
// Lets every unlock skip the hooks' mutex while none is set, which is always in the program.
std::atomic<bool> hooks_set{false};

}  // namespace

void set_platform_hooks(PlatformHooks new_hooks) {
    std::lock_guard guard(hooks_mutex);
    // Computed before the move below empties new_hooks. A reader that sees the flag early still
    // waits on the mutex for the hooks themselves.
    hooks_set.store(new_hooks.after_open || new_hooks.after_unlock || new_hooks.end_process, std::memory_order_release);
    hooks = std::move(new_hooks);
}

PlatformHooks platform_hooks() {
    std::lock_guard guard(hooks_mutex);
    // A copy, so that callers run a hook with the mutex released and the hook may itself call
    // set_platform_hooks.
    return hooks;
}

void call_after_open_hook() {
    if (const PlatformHooks active = platform_hooks(); active.after_open) active.after_open();
}

void call_after_unlock_hook(const Image& screen) {
    if (!hooks_set.load(std::memory_order_acquire)) return;
    if (const PlatformHooks active = platform_hooks(); active.after_unlock) active.after_unlock(screen);
}
