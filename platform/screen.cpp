// The screen operations: opening and closing, the lock and the line marks. The window itself is
// the window side's (window.h).

#include "platform/screen.h"

#include <algorithm>
#include <atomic>

#include "platform/deferred_drawing.h"
#include "platform/keyboard_state.h"
#include "platform/screen_lock.h"
#include "platform/screen_record.h"
#include "platform/window.h"

namespace {

constexpr std::uint32_t SCREEN_START_PIXEL = 0xFF000000;

std::atomic<Screen*> open_screen_record{nullptr};
std::string last_failure_reason;
std::string window_title;

// Clips the range before marking: on a 200-line image, -5 to 300 becomes 0 to 199, while 210 to
// 220 becomes 210 to 199 and marks nothing.
void mark_lines(Screen& screen, int first, int last) {
    const int height = static_cast<int>(screen.image->height);
    first = std::max(first, 0);
    last = std::min(last, height - 1);
    if (first > last) return;
    std::fill(screen.line_marked.begin() + first, screen.line_marked.begin() + last + 1, std::uint8_t{1});
    screen.any_line_marked = true;
}

// After a failed allocation open_screen passes a screen whose image is null, so destroy_image has
// to accept that.
void delete_screen(Screen* screen) {
    destroy_image(screen->image);
    delete screen;
}

}  // namespace

Screen* current_screen() { return open_screen_record.load(); }

void set_window_title(std::string title) { window_title = std::move(title); }

// ---- Opening and closing -----------------------------------------------------------------

bool open_screen(int width, int height, int depth) {
    last_failure_reason.clear();
    if (current_screen() != nullptr) {
        last_failure_reason = "a screen is open already";
        return false;
    }
    if (width <= 0 || height <= 0) {
        last_failure_reason = "the window size must be positive";
        return false;
    }
    if (depth != 32) {
        last_failure_reason = "only 32-bit screens are served";
        return false;
    }
    auto* screen = new Screen;
    screen->image = allocate_image(width, height);
    if (screen->image == nullptr) {
        delete_screen(screen);
        last_failure_reason = "not enough memory for the screen";
        return false;
    }
    for (int row = 0; row < height; ++row) std::fill_n(image_row(screen->image, row), width, SCREEN_START_PIXEL);
    // Every line starts marked, so the first copy to the window brings the whole picture.
    screen->line_marked.assign(static_cast<std::size_t>(height), 1);
    screen->any_line_marked = true;
    keyboard_reset();

    // The window side gets the screen by reference because current_screen still returns null here.
    // After a failed start the screen is deleted at once, so nothing started may go on using it.
    const WindowStart start = start_window(*screen, window_title);
    if (!start.opened) {
        delete_screen(screen);
        last_failure_reason = start.failure;
        return false;
    }
    screen->info.width = width;
    screen->info.height = height;
    screen->info.depth_bits = 32;
    screen->info.bytes_per_pixel = 4;
    screen->info.pitch = static_cast<int>(screen->image->pitch);
    screen->info.refresh_rate = start.refresh_rate;
    screen->info.driver_name = start.driver_name;
    // Published only once the window runs and info is filled in, so whoever finds the screen
    // through current_screen sees it complete.
    open_screen_record.store(screen);

    call_after_open_hook();
    return true;
}

std::string screen_failure_reason() { return last_failure_reason; }

ScreenInfo screen_info() {
    Screen* screen = current_screen();
    return screen != nullptr ? screen->info : ScreenInfo{};
}

void close_screen() {
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    // A caller may close while still holding the lock. Its recorded drawing has to run first, and
    // the lock must be released because taking it again below would wait for a turn that never
    // comes.
    if (screen->lock.held_by_this_thread()) {
        run_recorded_drawing();
        screen->lock.unlock();
    }
    // The stop is asked for under the lock, so the window side's last cycle, the one that sees
    // it, also copies every line marked before.
    screen->lock.lock();
    screen->stop_requested = true;
    screen->lock.unlock();
    {
        // The flag changes under the mutex that wait_for_next_cycle tests it under; otherwise the
        // notice could fall between that test and the sleep and be lost.
        std::lock_guard guard(screen->cycle_mutex);
        screen->wake_requested = true;
    }
    screen->cycle_changed.notify_all();
    // The window side must be done with the screen when this returns, since the record is deleted
    // right after.
    finish_window(*screen);

    open_screen_record.store(nullptr);
    delete_screen(screen);
}

// ---- Locking and marking -----------------------------------------------------------------

void lock_screen() {
    Screen* screen = current_screen();
    // The lock is not recursive: a second ticket taken by the holder would queue behind its own
    // and wait forever.
    if (screen == nullptr || screen->lock.held_by_this_thread()) return;
    screen->lock.lock();
}

void unlock_screen(int first_line, int last_line) {
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    // Only exactly -1 stands for a default. With 480 lines, -1 and -1 mark 0 to 479, but a last
    // line of -2 marks nothing.
    if (first_line == -1) first_line = 0;
    if (last_line == -1) last_line = static_cast<int>(screen->image->height) - 1;
    const bool held = screen->lock.held_by_this_thread();
    if (held) {
        // The window side copies lines only under the lock, so it sees the recording done.
        run_recorded_drawing();
    } else {
        screen->lock.lock();
    }
    // Marked before the release, so the window side finds the new pixels and their marks together.
    mark_lines(*screen, first_line, last_line);
    screen->lock.unlock();
    // Runs after the release, and only for a caller that held the lock, not for a call that merely
    // marks.
    if (held) call_after_unlock_hook(*screen->image);
}

// Takes the lock only when this thread lacks it, so scopes can nest inside lock_screen or one
// another.
ScreenLockScope::ScreenLockScope() {
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    open_ = true;
    if (!screen->lock.held_by_this_thread()) {
        screen->lock.lock();
        took_lock_ = true;
    }
}

ScreenLockScope::~ScreenLockScope() {
    // Releases only what this scope took, leaving an outer holder's lock alone. The screen must
    // stay open for the life of the scope, as it is looked up again here.
    if (took_lock_) current_screen()->lock.unlock();
}

Image* locked_screen_image() {
    Screen* screen = current_screen();
    return screen != nullptr ? screen->image : nullptr;
}

void mark_locked_screen_lines(int first, int last) {
    if (Screen* screen = current_screen(); screen != nullptr) mark_lines(*screen, first, last);
}

// ---- What the window side reports --------------------------------------------------------

void note_window_cycle(Screen& screen) {
    {
        std::lock_guard guard(screen.cycle_mutex);
        ++screen.cycles_completed;
    }
    screen.cycle_changed.notify_all();
}

void note_window_finished(Screen& screen) {
    {
        std::lock_guard guard(screen.cycle_mutex);
        screen.window_finished = true;
    }
    screen.cycle_changed.notify_all();
}

// Sleeps until the given time or a wake request, whichever comes first. A request made before the
// call ends the wait at once, and clearing the flag makes it count for one wait only. Notices of
// finished cycles use the same condition variable but fail the test, so they do not cut the sleep
// short.
void wait_for_next_cycle(Screen& screen, std::chrono::steady_clock::time_point until) {
    std::unique_lock guard(screen.cycle_mutex);
    screen.cycle_changed.wait_until(guard, until, [&] { return screen.wake_requested; });
    screen.wake_requested = false;
}
