/*
 * Gives seconds on the steady clock; only differences between readings carry meaning.
 */
#include "platform/clock.h"

#include <chrono>

double timer_seconds() {
    const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_origin).count();
}
