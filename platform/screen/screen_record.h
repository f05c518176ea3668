#pragma once
// The open screen as the screen operations and the window side share it. Internal to the
// platform layer.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen/fair_lock.h"
#include "platform/image.h"
#include "platform/screen.h"

struct Screen {
    FairLock lock;
    OwnedImage image;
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

    // Presents since the screen opened; the window side's thread alone counts them.
    std::uint64_t presents = 0;
};

// The open screen, null while none is open.
Screen* current_screen();
// The same, kept alive for as long as the caller holds it: for those that may still wait on it
// while another thread closes it.
std::shared_ptr<Screen> share_current_screen();
// Makes `screen` (null: none) the open screen; open_screen and close_screen alone call it.
void set_current_screen(std::shared_ptr<Screen> screen);

// The title the next window opens with; start_program gives it.
void set_window_title(std::string title);

// The program's thread takes the screen lock through this, which first gives a window side
// without a thread of its own its turn (window.h); screen_lock.cpp.
void take_screen_lock(Screen& screen);

// Marks lines first..last changed, clipped to the screen. Under the screen lock only.
void mark_screen_lines(Screen& screen, int first, int last);
