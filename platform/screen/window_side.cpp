#include "platform/window.h"

#include "platform/screen/window_cycle.h"

namespace {

WindowThread window_thread;

}  // namespace

WindowStart start_window(Screen& screen, const std::string& title) {
    if (!window_side_has_thread()) {
        WindowStart start;
        run_window_side(screen, title, [&start](const WindowStart& answer) { start = answer; });
        return start;
    }
    return window_thread.start([&screen, title](const WindowOpened& opened) { run_window_side(screen, title, opened); });
}

void finish_window(Screen& screen) {
    // Joined before the screen goes, so the window thread's last touch of it is over.
    if (window_side_has_thread()) window_thread.join();
    finish_window_side(screen);
    // A side with a thread has told it from the thread's end.
    if (!window_side_has_thread()) WindowCycle::note_finished();
}
