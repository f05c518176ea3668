/*
 * Keeps the installed watch in one atomic pointer; the release store pairs with the acquire load.
 */
#include "platform/screen/screen_watch.h"

#include <atomic>

namespace {

constinit std::atomic<const ScreenWatch*> installed{nullptr};

}  // namespace

void set_screen_watch(const ScreenWatch* watch) { installed.store(watch, std::memory_order_release); }

const ScreenWatch* screen_watch() { return installed.load(std::memory_order_acquire); }
