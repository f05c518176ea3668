#include "platform/cores.h"

#include <algorithm>
#include <thread>

int usable_cores() {
    // A page's threads come from the workers it starts as it loads, enough for this many helpers
    // (CMakeLists.txt); one more would wait for the browser's main thread to start a worker.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, LIGHTDEMO_WEB_BAND_THREADS);
}
