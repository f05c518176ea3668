// The demo as the page runs it, counting its passes for the pass-rate measurement
// (web/bench/pass_rate.js): every pass ends with the one unlock_screen that finds the lock held.

#include <emscripten.h>

#include <atomic>

#include "demo/demo.h"
#include "platform/test_hooks.h"

namespace {

std::atomic<unsigned> passes{0};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE unsigned lightdemo_passes() { return passes.load(std::memory_order_relaxed); }

int main(int argc, char** argv) {
    PlatformHooks hooks;
    hooks.after_unlock = [](const Image&) { passes.fetch_add(1, std::memory_order_relaxed); };
    set_platform_hooks(hooks);
    run_demo(argc, argv);
}
