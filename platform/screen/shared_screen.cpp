#include "platform/screen/shared_screen.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// The lock, the marks and the keys read the open screen on every call, so the plain pointer is
// kept beside the owner for them; only those who must keep the record alive take the mutex.
std::atomic<Screen*> open_screen_pointer{nullptr};
std::mutex owner_mutex;
std::shared_ptr<Screen> open_screen_owner;

}  // namespace

void Screen::lock() { lock_.lock(); }

void Screen::unlock() { lock_.unlock(); }

void Screen::mark_lines(int first, int last) {
    const int height = static_cast<int>(line_marked_.size());
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    if (first > last) return;
    std::fill(line_marked_.begin() + first, line_marked_.begin() + last + 1, std::uint8_t{1});
    any_line_marked_ = true;
}

void Screen::request_stop() {
    lock_.lock();
    stop_requested_ = true;
    lock_.unlock();
    std::lock_guard guard(cycle_mutex_);
    wake_requested_ = true;
    cycle_changed_.notify_all();
}

bool Screen::wait_for_cycles(int cycles) {
    std::unique_lock guard(cycle_mutex_);
    const std::uint64_t target = cycles_completed_ + static_cast<std::uint64_t>(std::max(cycles, 0));
    cycle_changed_.wait(guard, [&] { return cycles_completed_ >= target || window_finished_; });
    return cycles_completed_ >= target;
}

std::vector<std::uint8_t> Screen::take_line_marks() {
    std::vector<std::uint8_t> marks(line_marked_.size(), 0);
    marks.swap(line_marked_);
    any_line_marked_ = false;
    return marks;
}

Screen* current_screen() { return open_screen_pointer.load(); }

std::shared_ptr<Screen> share_current_screen() {
    std::lock_guard guard(owner_mutex);
    return open_screen_owner;
}

void set_current_screen(std::shared_ptr<Screen> screen) {
    std::lock_guard guard(owner_mutex);
    open_screen_pointer.store(screen.get());
    open_screen_owner = std::move(screen);
}
