#include "platform/window.h"

#include "platform/screen/window_cycle.h"

namespace {

WindowThread window_thread;

}  // namespace

WindowStart start_window(Screen& screen, const std::string& title) {
    if (!WINDOW_SIDE.own_thread) {
        WindowStart start;
        WINDOW_SIDE.run(screen, title, [&start](const WindowStart& answer) { start = answer; });
        return start;
    }
    return window_thread.start(screen, [&screen, title](const WindowOpened& opened) { WINDOW_SIDE.run(screen, title, opened); });
}

void finish_window(Screen& screen) {
    // Joined before the screen goes, so the window thread's last touch of it is over.
    if (WINDOW_SIDE.own_thread) window_thread.join();
    if (WINDOW_SIDE.finish != nullptr) WINDOW_SIDE.finish(screen);
    // A side with a thread has told it from the thread's end.
    if (!WINDOW_SIDE.own_thread) WindowCycle::note_finished(screen);
}

void serve_window_before_lock(Screen& screen) {
    if (WINDOW_SIDE.serve_before_lock != nullptr) WINDOW_SIDE.serve_before_lock(screen);
}
