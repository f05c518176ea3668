/*
 * Shares one table of drawing hooks between threads through an atomic pointer.
 */
#include "platform/drawing/drawing_hooks.h"

#include <atomic>

namespace {

constinit std::atomic<const DrawingHooks*> installed{nullptr};

}  // namespace

// Pairs with the acquire load below, so a reader sees the table's fields already filled in.
void set_drawing_hooks(const DrawingHooks* hooks) { installed.store(hooks, std::memory_order_release); }

const DrawingHooks* drawing_hooks() { return installed.load(std::memory_order_acquire); }
