// The page's window side with threads: a window thread of its own runs the cycles, as on the
// desktop, so that neither the browser's animation frames nor a hidden tab's slowed timers hold
// the program up; the browser's main thread only opens the canvas, passes on the keys and paints.

#include <emscripten/threading.h>

#include <string>

#include "platform/screen/window.h"
#include "platform/screen/window_cycle.h"
#include "platform/web/page_window.h"

namespace {

int open_on_main_thread(Screen* screen, const char* title) { return open_page_window(*screen, title) ? 1 : 0; }

void paint_on_main_thread() { paint_page_now(); }

}  // namespace

void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    WindowStart start;
    if (emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_III, open_on_main_thread, &screen, title.c_str()) == 0) {
        start.failure = "the page has no canvas for the screen";
        opened(start);
        return;
    }
    start.opened = true;
    start.driver_name = "canvas";
    opened(start);
    page_cycle().serve_until_stopped();
    close_page_window();
}

// The window thread serves the page's window; the program's thread has nothing to do for it but
// paint the last lines the window thread took, at once.
bool window_side_has_thread() { return true; }
void serve_window_side_before_lock(Screen&) {}
void finish_window_side(Screen&) { emscripten_sync_run_in_main_runtime_thread(EM_FUNC_SIG_V, paint_on_main_thread); }
