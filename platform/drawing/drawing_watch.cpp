/*
 * Holds the current drawing watch in an atomic pointer that threads can read without a lock.
 */
#include "platform/drawing/drawing_watch.h"

#include <atomic>

namespace {

constinit std::atomic<const DrawingWatch*> installed{nullptr};

}  // namespace

// Only the pointer is stored, so fields must be set before this release store.
void set_drawing_watch(const DrawingWatch* watch) { installed.store(watch, std::memory_order_release); }

const DrawingWatch* drawing_watch() { return installed.load(std::memory_order_acquire); }
