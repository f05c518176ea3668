/*
 * Publishes the hooks table through one atomic pointer, so threads can read it without taking a
 * lock.
 */
#include "platform/screen/screen_hooks.h"

#include <atomic>

namespace {

constinit std::atomic<const ScreenHooks*> installed{nullptr};

}  // namespace

void set_screen_hooks(const ScreenHooks* hooks) { installed.store(hooks, std::memory_order_release); }

const ScreenHooks* screen_hooks() { return installed.load(std::memory_order_acquire); }
