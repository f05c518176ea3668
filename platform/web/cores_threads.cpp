#include "platform/system/system.h"

#include <emscripten/em_asm.h>

#include <algorithm>

#include "platform/drawing/band_threads.h"

static_assert(LIGHTDEMO_WEB_BAND_THREADS >= 1 && LIGHTDEMO_WEB_BAND_THREADS <= MAX_BAND_THREADS);

int usable_cores() {
    // A page's threads come from the workers it starts as it loads, one for each thread that
    // shares a frame's drawing (band_threads.js); one more would wait for the browser's main
    // thread to start a worker. The main thread's count is the one the pool was started from: a
    // worker's navigator might report another (a browser that emulates fewer cores for the page
    // alone). Asked once, from the drawing thread, which the main thread never waits for.
    const int threads = MAIN_THREAD_EM_ASM_INT({ return lightdemoBandThreads; });
    return std::clamp(threads, 1, LIGHTDEMO_WEB_BAND_THREADS);
}
