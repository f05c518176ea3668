#include "platform/web/band_threads.h"

#ifdef __EMSCRIPTEN_PTHREADS__

#include <emscripten/em_asm.h>

#include <algorithm>

#include "platform/row_bands.h"

static_assert(LIGHTDEMO_WEB_BAND_THREADS >= 1 && LIGHTDEMO_WEB_BAND_THREADS <= MAX_BAND_THREADS);

int page_band_threads() {
    // The main thread's count is the one the pool was started from; a worker's navigator might
    // report another (a browser that emulates fewer cores for the page alone).
    const int threads = MAIN_THREAD_EM_ASM_INT({ return lightdemoBandThreads; });
    return std::clamp(threads, 1, LIGHTDEMO_WEB_BAND_THREADS);
}

#else

int page_band_threads() { return 1; }

#endif
