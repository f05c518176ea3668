#include "platform/screen/screen_record.h"

#include <algorithm>
#include <atomic>

namespace {

// The lock, the marks and the keys read the open screen on every call, so the plain pointer is
// kept beside the owner for them; only those who must keep the record alive take the mutex.
std::atomic<Screen*> open_screen_record{nullptr};
std::mutex owner_mutex;
std::shared_ptr<Screen> owner;

}  // namespace

Screen* current_screen() { return open_screen_record.load(); }

std::shared_ptr<Screen> share_current_screen() {
    std::lock_guard guard(owner_mutex);
    return owner;
}

void set_current_screen(std::shared_ptr<Screen> screen) {
    std::lock_guard guard(owner_mutex);
    open_screen_record.store(screen.get());
    owner = std::move(screen);
}

void mark_screen_lines(Screen& screen, int first, int last) {
    const int height = static_cast<int>(screen.image->height);
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    if (first > last) return;
    std::fill(screen.line_marked.begin() + first, screen.line_marked.begin() + last + 1, std::uint8_t{1});
    screen.any_line_marked = true;
}
