#pragma once
// The window side of the screen: the window system's own code, which opens the window and
// serves it while the screen is open. Internal to the platform layer.
//
// One side is built in (sdl/, win32/ or web/, chosen by CMake). Each serves its window through
// the one window cycle that every side shares (screen/window_cycle.h), about every 10 ms, and
// gives it only what differs: how to serve its window system, how to copy lines into its
// picture, and how to show them.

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
