/*
 * Holds the pointer to the open screen and the Screen operations for locking, marking changed
 * lines and requesting the stop.
 */
#include "platform/screen/shared_screen.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Read from any thread; only the program's thread opens and closes the screen.
std::atomic<Screen*> open_screen_pointer{nullptr};

}  // namespace

void Screen::lock() { lock_.lock(); }

void Screen::unlock() { lock_.unlock(); }

void Screen::mark_lines(int first, int last) {
    const int height = static_cast<int>(line_marked_.size());
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    // With 480 lines, 470..500 is clipped to 470..479, while 480..500 becomes empty and marks
    // nothing.
    if (first > last) return;
    std::fill(line_marked_.begin() + first, line_marked_.begin() + last + 1, std::uint8_t{1});
    any_line_marked_ = true;
}

void Screen::request_stop() {
    lock_.lock();
    stop_requested_ = true;
    lock_.unlock();
    std::lock_guard guard(cycle_mutex_);
    // The flag stays set, so a wake that comes before the cycle's sleep begins still ends it at
    // once.
    wake_requested_ = true;
    cycle_changed_.notify_all();
}

Screen* current_screen() { return open_screen_pointer.load(); }

void set_current_screen(Screen* screen) { open_screen_pointer.store(screen); }
