#include "platform/screen/window.h"

#include "platform/screen/window_cycle.h"

namespace {

WindowThread window_thread;
// Null for the built-in side.
GivenWindowSide given_side = nullptr;

bool side_has_thread() { return given_side != nullptr || window_side_has_thread(); }

}  // namespace

void give_window_side(GivenWindowSide run) { given_side = run; }

WindowStart start_window(Screen& screen, const std::string& title) {
    if (given_side != nullptr) {
        return window_thread.start([run = given_side, &screen, title](const WindowOpened& opened) { run(screen, title, opened); });
    }
    if (!window_side_has_thread()) {
        WindowStart start;
        run_window_side(screen, title, [&start](const WindowStart& answer) { start = answer; });
        return start;
    }
    return window_thread.start([&screen, title](const WindowOpened& opened) { run_window_side(screen, title, opened); });
}

void finish_window(Screen& screen) {
    // Joined before the screen goes, so the window thread's last touch of it is over.
    if (side_has_thread()) window_thread.join();
    if (given_side == nullptr) finish_window_side(screen);
    // A side with a thread has told it from the thread's end.
    if (!side_has_thread()) WindowCycle::note_finished();
}

void serve_window_before_lock(Screen& screen) {
    if (given_side == nullptr) serve_window_side_before_lock(screen);
}
