#pragma once
// The window side in a web page: a <canvas> of the screen's size. Internal to the web platform.
//
// The window's cycle is the desktop's (window_cycle.h), about every 10 ms. Who runs it depends on the build: with threads a window thread of its own
// (window_threads.cpp), without threads the program's own thread when it next asks for the
// screen lock (window_threadless.cpp). Either way the browser's main thread paints the
// canvas at its animation frames from the lines the cycles took, and never waits for the
// program.

#include <string>

#include "platform/screen/shared_screen.h"
#include "platform/screen/window_cycle.h"

// On the browser's main thread: sizes the canvas for `screen`, starts taking the page's keys and
// starts the page's painting. False when the page has no canvas.
bool open_page_window(Screen& screen, const std::string& title);

// The window's cycle for the screen the page window was last opened for.
WindowCycle& page_cycle();

// After the last cycle: paints what it took at once, on the browser's main thread.
void paint_page_now();

// Forgets the screen: key events are dropped from now on.
void close_page_window();
