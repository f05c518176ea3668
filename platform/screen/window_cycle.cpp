#include "platform/screen/window_cycle.h"

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <utility>

#include "platform/test_hooks.h"

namespace {

std::atomic<bool> presenting{true};
std::atomic<bool> keeping_contents{false};
std::mutex contents_mutex;
WindowContents kept_contents;

WindowContents copy_of(const WindowPixels& shown, std::uint64_t presents) {
    WindowContents contents;
    contents.width = shown.width;
    contents.height = shown.height;
    contents.presents = presents;
    const auto width = static_cast<std::size_t>(shown.width);
    contents.pixels.resize(width * static_cast<std::size_t>(shown.height));
    for (int line = 0; line < shown.height; ++line) {
        const auto* from = static_cast<const std::uint8_t*>(shown.rows) + static_cast<std::size_t>(line) * shown.pitch;
        std::uint32_t* to = contents.pixels.data() + static_cast<std::size_t>(line) * width;
        if (shown.layout == WindowPixels::Layout::xrgb_words) {
            std::memcpy(to, from, width * 4);
            for (std::size_t x = 0; x < width; ++x) to[x] &= 0x00FFFFFF;
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t* bytes = from + 4 * x;
                to[x] = static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
            }
        }
    }
    return contents;
}

}  // namespace

void present_window(Screen& screen, const std::function<void()>& show, const std::function<WindowPixels()>& picture) {
    if (presenting.load(std::memory_order_relaxed)) show();
    ++screen.presents;
    if (!keeping_contents.load(std::memory_order_relaxed)) return;
    WindowContents contents = copy_of(picture(), screen.presents);
    std::lock_guard guard(contents_mutex);
    kept_contents = std::move(contents);
}

// Each notify is made with the mutex held: a waiter (finish_window on the web) may see the
// change, return and free the screen the moment the mutex is released.
void note_window_cycle(Screen& screen) {
    std::lock_guard guard(screen.cycle_mutex);
    ++screen.cycles_completed;
    screen.cycle_changed.notify_all();
}

void note_window_finished(Screen& screen) {
    std::lock_guard guard(screen.cycle_mutex);
    screen.window_finished = true;
    screen.cycle_changed.notify_all();
}

void wait_for_next_cycle(Screen& screen, std::chrono::steady_clock::time_point until) {
    std::unique_lock guard(screen.cycle_mutex);
    screen.cycle_changed.wait_until(guard, until, [&] { return screen.wake_requested; });
    screen.wake_requested = false;
}

void wake_window_side(Screen& screen) {
    std::lock_guard guard(screen.cycle_mutex);
    screen.wake_requested = true;
    screen.cycle_changed.notify_all();
}

WindowStart WindowThread::start(Screen& screen, std::function<void(const Opened& opened)> side) {
    std::promise<WindowStart> started;
    std::future<WindowStart> answer = started.get_future();
    thread_ = std::thread([&screen, side = std::move(side), started = std::move(started)]() mutable {
        side([&started](const WindowStart& start) { started.set_value(start); });
        note_window_finished(screen);
    });
    const WindowStart start = answer.get();
    if (!start.opened) thread_.join();
    return start;
}

void WindowThread::join() { thread_.join(); }

bool run_locked_part_of_cycle(Screen& screen, std::chrono::steady_clock::duration period, const std::function<void()>& serve,
                              const std::function<void()>& copy_marked_lines, std::vector<KeyInput>& inputs) {
    const FairLock::Ticket ticket = screen.lock.join_queue();
    while (!screen.lock.wait_turn(ticket, std::chrono::steady_clock::now() + period)) serve();
    copy_marked_lines();
    for (const KeyInput& input : inputs) keyboard_apply(input);
    inputs.clear();
    const bool keep_running = !screen.stop_requested;
    screen.lock.unlock();
    return keep_running;
}

void serve_window_cycles(Screen& screen, std::chrono::steady_clock::duration period, const std::function<bool()>& cycle) {
    auto next_cycle = std::chrono::steady_clock::now();
    for (;;) {
        next_cycle += period;
        const bool keep_running = cycle();
        note_window_cycle(screen);
        if (!keep_running) return;
        wait_for_next_cycle(screen, next_cycle);
        // A window system that stalls must not make the thread race to catch up afterwards.
        next_cycle = std::max(next_cycle, std::chrono::steady_clock::now() - period);
    }
}

// ---- The switches and the waits of test_hooks.h ------------------------------------------

bool wait_for_window_cycles(int cycles) {
    // Held to the end, so that a close on another thread cannot free the screen under the wait.
    const std::shared_ptr<Screen> screen = share_current_screen();
    if (screen == nullptr) return false;
    std::unique_lock guard(screen->cycle_mutex);
    const std::uint64_t target = screen->cycles_completed + static_cast<std::uint64_t>(std::max(cycles, 0));
    screen->cycle_changed.wait(guard, [&] { return screen->cycles_completed >= target || screen->window_finished; });
    return screen->cycles_completed >= target;
}

void keep_window_contents(bool on) { keeping_contents.store(on); }

WindowContents window_contents() {
    std::lock_guard guard(contents_mutex);
    return kept_contents;
}

void set_presenting(bool on) { presenting.store(on); }
