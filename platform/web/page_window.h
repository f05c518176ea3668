#pragma once
// The window side in a web page: a <canvas> of the screen's size. Internal to the web platform.
//
// The window's cycle is the desktop's: about every 10 ms it takes the key events the page has
// gathered, takes the screen lock, copies the marked lines, applies the keys, notes a stop and
// releases the lock. Who runs it depends on the build: with threads a window thread of its own
// (window_web_threads.cpp), without threads the program's own thread when it next asks for the
// screen lock (window_web_threadless.cpp). Either way the browser's main thread paints the
// canvas at its animation frames from the lines the cycles took, and never waits for the
// program.

#include <string>

#include "platform/screen/screen_record.h"

// The window's cycle is due this often.
inline constexpr double PAGE_CYCLE_MS = 10.0;

// On the browser's main thread: sizes the canvas for `screen`, starts taking the page's keys and
// starts the page's painting. False when the page has no canvas.
bool open_page_window(Screen& screen, const std::string& title);

// One window cycle; true when it saw the stop, which makes it the last.
bool run_page_cycle(Screen& screen);

// After the last cycle: paints what it took at once, on the browser's main thread.
void paint_page_now();

// Forgets the screen: key events are dropped from now on.
void close_page_window();
