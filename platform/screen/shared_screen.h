#pragma once
// The open screen as the screen operations and the window cycle share it. Internal to the
// platform layer.
//
// The screen's lock, its line marks and the stop are the Screen's own: the program's thread reaches them through the public operations below, the
// shared window cycle (window_cycle.h) through its own, and no window side reaches them at all.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/image.h"
#include "platform/screen.h"
#include "platform/screen/fair_lock.h"

class Screen {
public:
    Screen() = default;
    // A screen of `image`'s pixels, every line marked, so that the first cycle shows them all.
    explicit Screen(OwnedImage pixels)
        : image(std::move(pixels)),
          line_marked_(image != nullptr ? image->height : 0, 1),
          any_line_marked_(image != nullptr) {}

    // The screen's pixels. A window side reads its rows only where the cycle hands it lines.
    OwnedImage image;
    ScreenInfo info;

    // ---- The program's thread ---------------------------------------------------------
    // Takes the lock in turn. The program's thread takes it through take_screen_lock, which
    // first serves a window side that has no thread of its own.
    void lock();
    void unlock();
    bool held_by_this_thread() const { return lock_.held_by_this_thread(); }
    // Marks lines first..last changed, clipped to the screen. Under the lock only.
    void mark_lines(int first, int last);
    // Asks the window side to stop: under the lock, so that the cycle that sees it also copies
    // every line marked before; then wakes the side from its wait between cycles.
    void request_stop();

private:
    friend class WindowCycle;
    // The test hooks' look at the lock's queue and the line marks (platform/test_hooks/).
    friend struct ScreenProbe;

    FairLock lock_;
    // Guarded by lock_.
    std::vector<std::uint8_t> line_marked_;
    bool any_line_marked_ = false;
    bool stop_requested_ = false;

    // Wakes the window side early for a stop.
    std::mutex cycle_mutex_;
    std::condition_variable cycle_changed_;
    bool wake_requested_ = false;
};

// The open screen, null while none is open.
Screen* current_screen();
// Makes `screen` (null: none) the open screen; open_screen and close_screen alone call it, and
// screen.cpp owns it.
void set_current_screen(Screen* screen);

// The title the next window opens with; start_program gives it.
void set_window_title(std::string title);

// The program's thread takes the screen lock through this, which first gives a window side
// without a thread of its own its turn (window.h); screen_lock.cpp.
void take_screen_lock(Screen& screen);
