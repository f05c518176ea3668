#pragma once
// The demo's whole life: start-up, the frame loop and the exit. The program, the tests and the
// benchmarks all run these same steps.

#include "demo/demo_state.h"

// Runs the demo until Escape is held at the end of a pass, then ends the program with code 0.
// When no window opens it names the reason on standard error and ends with code 1.
[[noreturn]] void run_demo(int argc, char** argv);

// Start-up once the screen is open: the two lights, the background from "ow.bmp", the shown
// values, the user light's falloff and colour, both pictures, and the first clock reading.
void start_up(DemoState& state);

// One frame's drawing, with the screen locked: the background, the fixed light, the user light,
// then the overlay.
void draw_frame(const DemoState& state);

// One pass of the frame loop: the controls, then the frame drawn under the screen lock, then the
// frame-rate count.
void run_pass(DemoState& state);

// The exit's own step: destroys the fixed light, then the user light.
void shut_down(DemoState& state);
