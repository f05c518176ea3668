// The screen operations: opening and closing, the lock and the line marks. The window itself is
// the window side's (system/system.h, screen/window.h).

#include "platform/screen.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/drawing/recorded_drawing.h"
#include "platform/keys/key_state.h"
#include "platform/screen/screen_hooks.h"
#include "platform/screen/shared_screen.h"
#include "platform/screen/window.h"

namespace {

constexpr std::uint32_t SCREEN_START_PIXEL = 0xFF000000;

// Emptied at the start of each open_screen, so it stays empty after a success.
std::string last_failure_reason;
std::string window_title;
// The open screen's owner; only the program's thread opens and closes it.
std::unique_ptr<Screen> open_screen_owner;

}  // namespace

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
    OwnedImage pixels(allocate_image(width, height));
    if (pixels == nullptr) {
        last_failure_reason = "not enough memory for the screen";
        return false;
    }
    for (int row = 0; row < height; ++row) std::fill_n(image_row(pixels.get(), row), width, SCREEN_START_PIXEL);
    auto screen = std::make_unique<Screen>(std::move(pixels));
    // Comes before the window starts, since its cycles may feed keys from then on.
    keyboard_reset();

    // The window side is handed a reference to this Screen. It lives on the heap, so moving its
    // owner below leaves the address unchanged. A failed start leaves nothing running, so the
    // Screen can go on return.
    const WindowStart start = start_window(*screen, window_title);
    if (!start.opened) {
        last_failure_reason = start.failure;
        return false;
    }
    // Filled in before set_current_screen, so screen_info never returns a half-filled record.
    screen->info.width = width;
    screen->info.height = height;
    screen->info.depth_bits = 32;
    screen->info.bytes_per_pixel = 4;
    screen->info.pitch = static_cast<int>(screen->image->pitch);
    screen->info.refresh_rate = start.refresh_rate;
    screen->info.driver_name = start.driver_name;
    open_screen_owner = std::move(screen);
    set_current_screen(open_screen_owner.get());

    if (const ScreenHooks* hooks = screen_hooks(); hooks != nullptr) hooks->opened();
    return true;
}

std::string screen_failure_reason() { return last_failure_reason; }

ScreenInfo screen_info() {
    Screen* screen = current_screen();
    return screen != nullptr ? screen->info : ScreenInfo{};
}

void close_screen() {
    // The window side must finish before the pointer is cleared and the owner reset, because its
    // cycles work on this Screen until they see the stop.
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    // A lock still held is given up first: request_stop takes it itself, and the last window cycle
    // needs its turn too.
    if (screen->held_by_this_thread()) {
        run_recorded_drawing();
        screen->unlock();
    }
    screen->request_stop();
    finish_window(*screen);
    set_current_screen(nullptr);
    open_screen_owner.reset();
}

// ---- Locking and marking -----------------------------------------------------------------

void lock_screen() {
    Screen* screen = current_screen();
    // Locking is not counted: a second lock_screen on the same thread does nothing, and one
    // unlock_screen releases it.
    if (screen == nullptr || screen->held_by_this_thread()) return;
    take_screen_lock(*screen);
}

// A -1 stands for the first or last line: on a 480-line screen, (-1, -1) marks 0 to 479. A caller
// without the lock gets it just for the marking, and the unlocked hook is then not called.
void unlock_screen(int first_line, int last_line) {
    Screen* screen = current_screen();
    if (screen == nullptr) return;
    if (first_line == -1) first_line = 0;
    if (last_line == -1) last_line = static_cast<int>(screen->image->height) - 1;
    const bool held = screen->held_by_this_thread();
    if (held) {
        // The window side copies lines only under the lock, so it sees the recording done.
        run_recorded_drawing();
    } else {
        take_screen_lock(*screen);
    }
    screen->mark_lines(first_line, last_line);
    note_program_pass();
    screen->unlock();
    // Called after the release, so a slow hook does not keep the window cycle waiting for the
    // lock.
    if (const ScreenHooks* hooks = screen_hooks(); held && hooks != nullptr) hooks->unlocked(*screen->image);
}
