#pragma once
// What the shared screen code does for a window side in its cycle (window.h), so that no side
// writes it again: taking the marked lines, reporting whole cycles, sleeping until the next one,
// and presenting under the switches that tests and benchmarks set. Internal to the platform layer.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/keys/key_feed.h"
#include "platform/screen/screen_record.h"
#include "platform/window.h"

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

// The picture a window shows once presented, as the side holds it.
struct WindowPixels {
    enum class Layout {
        xrgb_words,  // 32-bit words 0x··RRGGBB; the top byte is not shown
        rgba_bytes,  // bytes R, G, B, then one not shown
    };
    Layout layout = Layout::xrgb_words;
    int width = 0;
    int height = 0;
    const void* rows = nullptr;
    std::size_t pitch = 0;  // bytes from one row to the next
};

// One present, outside the screen lock: `show` hands the picture to the window system unless
// presenting is switched off; the present is counted; and while the window's contents are kept
// (test_hooks.h), `picture` is asked for what the window shows now, which is copied for them.
void present_window(Screen& screen, const std::function<void()>& show, const std::function<WindowPixels()>& picture);

// What the window side reports to those who wait for its cycles. After note_window_finished the
// screen may be gone at once: the side touches it no more.
void note_window_cycle(Screen& screen);
void note_window_finished(Screen& screen);
// Sleeps until `until` or until wake_window_side wakes the window side early.
void wait_for_next_cycle(Screen& screen, std::chrono::steady_clock::time_point until);
// Wakes the window side from wait_for_next_cycle, as for a stop.
void wake_window_side(Screen& screen);

// The thread of a native window side. start runs `side` on a thread of its own, which opens the
// window and gives how that went to `opened`, returning at once when it failed; otherwise it
// serves the window (serve_window_cycles) until its last cycle, closes it and returns. The
// thread then reports note_window_finished. start returns the answer once it is given, with the
// thread ended when the window did not open; join waits for the end of an opened one.
class WindowThread {
public:
    using Opened = std::function<void(const WindowStart&)>;
    WindowStart start(Screen& screen, std::function<void(const Opened& opened)> side);
    void join();

private:
    std::thread thread_;
};

// The part of a native side's cycle under the screen lock. The window keeps answering its
// system (serve) while the program holds the screen, however long it draws or waits: only the
// copy and the keys wait for the lock, in their turn. Then copy_marked_lines runs, the key
// events taken in so far are fed to the keyboard and forgotten, and the lock is released.
// Returns false once the screen is being closed.
bool run_locked_part_of_cycle(Screen& screen, std::chrono::steady_clock::duration period, const std::function<void()>& serve,
                              const std::function<void()>& copy_marked_lines, std::vector<KeyInput>& inputs);

// On a window thread: cycle() about every `period`, each reported (note_window_cycle), sleeping
// between them (wait_for_next_cycle), until the cycle that returns false.
void serve_window_cycles(Screen& screen, std::chrono::steady_clock::duration period, const std::function<bool()>& cycle);
