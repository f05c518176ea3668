#pragma once
// Runs the built demo as a separate process with no display in its environment, and collects
// what it printed and how it ended.

#include <string>
#include <vector>

struct FinishedProgram {
    int exit_code = -1;  // −1: killed, or not started
    std::string out;
    std::string err;
};

// The built demo with `arguments`, nothing of a display in its environment and only what a
// sanitizer build needs to read its options, with the "NAME=value" entries of `environment`.
// Waits for it to end.
FinishedProgram run_demo_without_display(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
