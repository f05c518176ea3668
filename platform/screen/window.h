#pragma once
// The core's side of the window: how the screen's operations start the system's window side
// (its table: system/system.h) and end it. Internal to the platform layer.
//
// The side gives the shared core only what differs from one window system to another: how to
// open its window and serve it. The core (window.cpp) starts and joins the window thread,
// and hands the side the title; the one window cycle that every side serves its window through
// (window_cycle.h) keeps the period, copies the marked lines and feeds the keys.

#include <string>

#include "platform/system/system.h"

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
