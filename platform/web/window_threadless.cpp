// The page's window side without threads: the program runs on the browser's main thread, so
// the window's cycle runs there too, when the program next asks for the screen lock and a cycle
// is due, which is always between two of its lock sections, as the desktop's window thread takes
// its turns. Before each cycle the program's call waits (Asyncify) while the browser takes in
// the page's events and paints.

#include <emscripten.h>

#include <chrono>

#include "platform/screen/window.h"
#include "platform/screen/window_cycle.h"
#include "platform/web/page_window.h"

namespace {

Screen* served = nullptr;
double next_cycle_ms = 0;

// Resumes after the browser has run the tasks already queued: key events, timers, animation
// frames. The program's end (exit) throws out of the resumed call, where nothing else would
// catch it.
EM_JS(void, let_the_page_run, (), {
    Asyncify.handleSleep((resume) => Module.lightdemoWindow.letPageRun().then(() => {
        try {
            resume();
        } catch (thrown) {
            if (!(thrown instanceof ExitStatus)) throw thrown;
        }
    }));
});

}  // namespace

// The program's thread serves the page's window at its takes of the screen lock.
bool window_side_has_thread() { return false; }

void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    WindowStart start;
    if (!open_page_window(screen, title)) {
        start.failure = "the page has no canvas for the screen";
        opened(start);
        return;
    }
    served = &screen;
    next_cycle_ms = emscripten_get_now();
    start.opened = true;
    start.driver_name = "canvas";
    opened(start);
}

void serve_window_side_before_lock(Screen& screen) {
    if (&screen != served) return;
    if (emscripten_get_now() < next_cycle_ms) return;
    let_the_page_run();
    page_cycle().run();
    // Counted from the cycle's end, however long the page's turn took, so that the program has
    // the time between two cycles to itself.
    next_cycle_ms = emscripten_get_now() + std::chrono::duration<double, std::milli>(WINDOW_PERIOD).count();
}

void finish_window_side(Screen&) {
    // The stop is requested; the last cycle takes the last lines, and they are painted now.
    served = nullptr;
    page_cycle().run();
    close_page_window();
    paint_page_now();
}
