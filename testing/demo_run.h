#pragma once
// Runs the real demo headless on a thread of its own, pass by pass under a caller's control: the
// one headless runner of the tests, the soak and the pass-rate benchmark.
//
// The demo's start-up, frame loop and exit (run_demo) run unchanged, with the screen served by the
// test side (test_side.h), where the caller pushes keys as a window system gives them and finds
// each frame presented; the platform's hooks call back into the caller after the window opens and
// after every pass's unlock_screen (on the demo's thread, with the screen unlocked, so the caller
// can push keys and wait for the side's cycles there), and turn the end of the process into a
// return of the exit code.
//
// Only the demo and the platform are needed, so benchmarks build this file without the tests.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.h"

struct DemoRun {
    // Called once the window is open, before the demo's start-up goes on.
    std::function<void()> after_open;
    // Called after pass `pass` (1 for the first) with the frame it drew.
    std::function<void(int pass, const Image& frame)> after_pass;
    // Keep a copy of every pass's frame in last_frame. Benchmarks turn it off, as the copy costs
    // more than a pass.
    bool record_frames = true;
    // Off: the system's own window side serves the screen instead, for a run that feeds it its
    // window system's events (SDL's, on its dummy driver).
    bool on_test_side = true;
    // When set, the frame rate is counted by this clock (seconds) instead of the real one; it is
    // read on the demo's thread, as after_pass runs, so after_pass can step it.
    std::function<double()> clock;

    // Runs the demo to its end and gives its exit code.
    int run();

    int passes = 0;
    std::vector<std::uint32_t> last_frame;  // the last pass's screen, 0xAARRGGBB row after row
};

// The screen's pixels, row after row, without the pitch's padding.
std::vector<std::uint32_t> pixels_of(const Image& image);
