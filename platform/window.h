#pragma once
// The window side of the screen: the window system's own code, which opens the window and
// serves it while the screen is open. Internal to the platform layer.
//
// One side is built in (sdl/, win32/ or web/, chosen by CMake). It gives the shared core only
// what differs from one window system to another, the four functions of the side's table below:
// how to open its window and serve it. The core (screen/window_side.cpp) starts and joins the
// window thread, and hands the side the title; the one window cycle that every side serves its
// window through (screen/window_cycle.h) keeps the period, copies the marked lines and feeds
// the keys. The table is one of functions the side defines rather than of pointers, as the page
// without threads lets the browser run only through direct calls (emscripten's Asyncify).

#include <functional>
#include <string>

class Screen;  // screen/shared_screen.h

struct WindowStart {
    bool opened = false;
    std::string failure;  // why not, when not opened
    int refresh_rate = 0;
    std::string driver_name;
};
using WindowOpened = std::function<void(const WindowStart&)>;

// ---- The side's table, defined in its folder --------------------------------------------

// Opens a window of the screen's size titled `title` and gives how that went to `opened`. A side
// with a thread of its own runs this on that thread and, once the window is open, serves it there
// through a WindowCycle until the last cycle, then closes it. A side without one returns once
// the window is open.
void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened);
// Whether run_window_side gets a thread of its own.
bool window_side_has_thread();
// For a side without a thread of its own: called on the program's thread each time it is about
// to take the screen lock, to run a cycle when one is due.
void serve_window_side_before_lock(Screen& screen);
// After a stop, once the window thread (if any) has ended: the side's last step, on the
// program's thread.
void finish_window_side(Screen& screen);

// ---- A side given at run time ------------------------------------------------------------

// The run function of a side chosen at run time in place of the built-in one, as SDL's dummy
// driver is chosen: the test side (platform/test_side/). Such a side has a thread of its own, on
// which `run` is called as run_window_side is, and no last step. Null restores the built-in
// side. Set only while no screen is open.
using GivenWindowSide = void (*)(Screen& screen, const std::string& title, const WindowOpened& opened);
void give_window_side(GivenWindowSide run);

// ---- The core, for the screen's operations ----------------------------------------------

// Opens the side's window and starts serving it. Returns once the window is open, or has failed
// with nothing left running.
WindowStart start_window(Screen& screen, const std::string& title);
// After a stop was requested under the lock: waits until the side has served its last cycle and
// closed the window.
void finish_window(Screen& screen);
// On the program's thread, each time it is about to take the screen lock: gives a side without
// a thread of its own its turn (serve_window_side_before_lock).
void serve_window_before_lock(Screen& screen);
