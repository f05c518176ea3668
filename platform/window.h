#pragma once
// The window side of the screen: the window system's own code, which opens the window and
// serves it while the screen is open. Internal to the platform layer.
//
// Every cycle (about every 10 ms) the window side takes in the window's events, takes the
// screen lock, copies the marked lines (take_marked_lines), hands the key events to the
// keyboard (keyboard_apply), notes whether a stop was requested and releases the lock, then
// presents outside it through present_window. The cycle that sees the stop is the last. The
// shared pieces of the cycle are in window_cycle.h.

#include <string>

#include "platform/screen/screen_record.h"

struct WindowStart {
    bool opened = false;
    std::string failure;  // why not, when not opened
    int refresh_rate = 0;
    std::string driver_name;
};

// Opens a window of the screen's size titled `title` and starts serving it. Returns once the
// window is open, or has failed with nothing left running.
WindowStart start_window(Screen& screen, const std::string& title);

// After a stop was requested under the lock: waits until the window side has served its last
// cycle and closed the window.
void finish_window(Screen& screen);

// Called on the program's thread each time it is about to take the screen lock. A window side
// without a thread of its own (the web page built without threads) runs its cycle there when one
// is due; every other side serves its window on its own thread, and this does nothing.
void serve_window_before_lock(Screen& screen);
