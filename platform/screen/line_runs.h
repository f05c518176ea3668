#pragma once
// Runs of marked lines, as the window cycle hands them to a side. Internal to the platform layer.

#include <cstddef>
#include <cstdint>
#include <vector>

// Calls run(first, end) for each run of lines first..end − 1 whose marks are not 0, top to bottom.
template <typename Run>
void for_each_marked_run(const std::vector<std::uint8_t>& marks, Run run) {
    const std::size_t lines = marks.size();
    std::size_t start = 0;
    bool in_run = false;
    for (std::size_t line = 0; line <= lines; ++line) {
        const bool marked = line < lines && marks[line] != 0;
        if (marked && !in_run) {
            start = line;
            in_run = true;
        } else if (!marked && in_run) {
            run(static_cast<int>(start), static_cast<int>(line));
            in_run = false;
        }
    }
}
