/*
 * Gives seconds from a test's clock while one answers, otherwise from the steady clock, whose
 * readings never go backwards.
 */
#include "platform/clock.h"

#include <chrono>

#include "platform/program/program_hooks.h"

double timer_seconds() {
    if (const ProgramHooks* hooks = program_hooks(); hooks != nullptr) {
        if (double stepped = 0; hooks->clock(stepped)) return stepped;
    }
    const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_origin).count();
}
