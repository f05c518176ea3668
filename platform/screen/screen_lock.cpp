/*
 * Takes the screen lock for the program's thread, first serving a window side without its own
 * thread; a ScreenLockScope locks only when this thread does not hold it already.
 */
#include "platform/drawing/screen_target.h"

#include "platform/screen/shared_screen.h"
#include "platform/screen/window.h"

void take_screen_lock(Screen& screen) {
    serve_window_before_lock(screen);
    screen.lock();
}

ScreenLockScope::ScreenLockScope() {
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    open_ = true;
    if (!screen->held_by_this_thread()) {
        take_screen_lock(*screen);
        took_lock_ = true;
    }
}

ScreenLockScope::~ScreenLockScope() {
    // Releases only what this scope took, so a scope inside lock_screen leaves the lock held.
    if (took_lock_) current_screen()->unlock();
}

bool screen_is_open() { return current_screen() != nullptr; }

Image* locked_screen_image() {
    Screen* screen = current_screen();
    return screen != nullptr ? screen->image.get() : nullptr;
}

void mark_locked_screen_lines(int first, int last) {
    if (Screen* screen = current_screen(); screen != nullptr) screen->mark_lines(first, last);
}
