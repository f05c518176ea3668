#include "platform/clock.h"

#include <chrono>

#include "platform/program/program_watch.h"

double timer_seconds() {
    if (const ProgramWatch* watch = program_watch(); watch != nullptr) {
        if (double stepped = 0; watch->clock(stepped)) return stepped;
    }
    const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_origin).count();
}
