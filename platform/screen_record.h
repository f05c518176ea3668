#pragma once
// The open screen as the screen operations and the window side share it. Internal to the
// platform layer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fair_lock.h"
#include "platform/image.h"
#include "platform/screen.h"

struct Screen {
    FairLock lock;
    Image* image = nullptr;  // owned
    ScreenInfo info;

    // Guarded by `lock`.
    std::vector<std::uint8_t> line_marked;
    bool any_line_marked = false;
    bool stop_requested = false;

    // Wakes the window side early for a stop, and lets waiters see whole cycles.
    std::mutex cycle_mutex;
    std::condition_variable cycle_changed;
    std::uint64_t cycles_completed = 0;
    bool wake_requested = false;
    bool window_finished = false;
};

// The open screen, null while none is open.
Screen* current_screen();

// The title the next window opens with; start_program gives it.
void set_window_title(std::string title);

// Calls copy(first, end) for every run of marked lines first..end − 1 below `lines`, then clears
// every mark. Under the screen lock only.
template <typename CopyRun>
void take_marked_lines(Screen& screen, int lines, CopyRun copy) {
    if (!screen.any_line_marked) return;
    int run_start = -1;
    for (int line = 0; line <= lines; ++line) {
        const bool marked = line < lines && screen.line_marked[static_cast<std::size_t>(line)] != 0;
        if (marked && run_start < 0) {
            run_start = line;
        } else if (!marked && run_start >= 0) {
            copy(run_start, line);
            run_start = -1;
        }
    }
    std::fill(screen.line_marked.begin(), screen.line_marked.end(), std::uint8_t{0});
    screen.any_line_marked = false;
}

// What the window side reports to those who wait for its cycles.
void note_window_cycle(Screen& screen);
void note_window_finished(Screen& screen);
// Sleeps until `until` or until a stop wakes the window side early.
void wait_for_next_cycle(Screen& screen, std::chrono::steady_clock::time_point until);

// The hooks' calls that the screen operations make.
void call_after_open_hook();
void call_after_unlock_hook(const Image& screen);
