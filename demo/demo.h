#pragma once
// The demo's whole life: start-up, the frame loop and the exit.

// Runs the demo until Escape is held at the end of a pass, then ends the program with code 0.
// When no window opens it names the reason on standard error and ends with code 1.
[[noreturn]] void run_demo(int argc, char** argv);
