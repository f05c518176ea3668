// The page's window side with threads: a window thread of its own runs the cycles, as on the
// desktop, so that neither the browser's animation frames nor a hidden tab's slowed timers hold
// the program up; the browser's main thread only opens the canvas, passes on the keys and paints.

#include <emscripten/threading.h>

#include <chrono>
#include <thread>

#include "platform/web/page_window.h"
#include "platform/window.h"
#include "platform/screen/window_cycle.h"

namespace {

std::thread window_thread;

int open_on_main_thread(Screen* screen, const char* title) { return open_page_window(*screen, title) ? 1 : 0; }

void paint_on_main_thread() { paint_page_now(); }

void serve_window(Screen& screen) {
    const auto cycle = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(PAGE_CYCLE_MS));
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        if (run_page_cycle(screen)) break;
        wait_for_next_cycle(screen, start + cycle);
    }
    close_page_window();
    note_window_finished(screen);
}

}  // namespace

WindowStart start_window(Screen& screen, const std::string& title) {
    WindowStart start;
    if (emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_III, open_on_main_thread, &screen, title.c_str()) == 0) {
        start.failure = "the page has no canvas for the screen";
        return start;
    }
    window_thread = std::thread(serve_window, std::ref(screen));
    start.opened = true;
    start.driver_name = "canvas";
    return start;
}

void finish_window(Screen& screen) {
    {
        std::unique_lock guard(screen.cycle_mutex);
        screen.cycle_changed.wait(guard, [&] { return screen.window_finished; });
    }
    // Joined before the screen goes, so the window thread's last touch of it is over.
    window_thread.join();
    emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_V, paint_on_main_thread);
}

// The window thread serves the page's window; the program's thread has nothing to do for it.
void serve_window_before_lock(Screen&) {}
