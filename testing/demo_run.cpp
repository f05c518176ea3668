/*
 * Installs the hooks, the clock and the choice of screen side, runs the demo on its own thread,
 * and takes all three back after the join. The hooks turn a finished pass into a count, a frame
 * copy when asked for and a callback, and the demo's exit into an exception.
 */
#include "testing/demo_run.h"

#include <thread>

#include "demo/demo.h"
#include "demo/overlay.h"
#include "platform/test_hooks.h"
#include "platform/test_side/test_side.h"

namespace {

struct DemoEnded {
    int code;
};

}  // namespace

std::vector<std::uint32_t> pixels_of(const Image& image) {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int row = 0; row < static_cast<int>(image.height); ++row) {
        const std::uint32_t* line = image_row(&image, row);
        pixels.insert(pixels.end(), line, line + image.width);
    }
    return pixels;
}

int DemoRun::run() {
    PlatformHooks hooks;
    hooks.after_open = [this] {
        if (after_open) after_open();
    };
    hooks.after_unlock = [this](const Image& frame) {
        ++passes;
        if (record_frames) last_frame = pixels_of(frame);
        if (after_pass) after_pass(passes, frame);
    };
    // Unwinds run_demo up to the catch in the thread's function; an exception leaving that
    // function would call std::terminate.
    hooks.end_process = [](int code) { throw DemoEnded{code}; };
    set_platform_hooks(hooks);
    set_test_clock(clock);
    test_side::use(on_test_side);

    // Stays −1 when run_demo returns without ending the process. It is read only after the join,
    // so it needs no lock.
    int exit_code = -1;
    std::thread demo([&] {
        char name[] = "lightdemo";
        char* argv[] = {name, nullptr};
        try {
            run_demo(1, argv);
        } catch (const DemoEnded& ended) {
            exit_code = ended.code;
        }
    });
    demo.join();
    test_side::use(false);
    set_test_clock({});
    set_platform_hooks({});
    return exit_code;
}
