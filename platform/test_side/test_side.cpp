/*
 * Stands in for a real window side: it runs window cycles against a picture in memory and opens no
 * window. Each cycle takes the pushed keys, copies screen lines into the picture and shows it by
 * storing a masked copy in the shared frame. Tests push keys, read frames and wait for cycles from
 * other threads, all under side_mutex, with side_changed telling them of progress.
 */
#include "platform/test_side/test_side.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/screen/window.h"
#include "platform/screen/window_cycle.h"

namespace {

constexpr int TEST_SIDE_REFRESH_RATE = 60;

// Shared between the side's thread and the tests.
std::mutex side_mutex;
std::condition_variable side_changed;
bool running = false;
std::uint64_t cycles_served = 0;
test_side::Frame shown;
std::string window_title;
std::vector<KeyInput> pushed_keys;

// The side's own thread serves one screen at a time; what follows is that thread's alone.
class TestWindow {
public:
    explicit TestWindow(Screen& screen) : picture_(screen) {}

    // The functions keep a pointer to this object, so it must outlive the cycle that uses them.
    CycleSteps steps() {
        return CycleSteps{
            .serve = [] {},
            .take_keys = [](std::vector<KeyInput>& keys) {
                std::lock_guard guard(side_mutex);
                keys.insert(keys.end(), pushed_keys.begin(), pushed_keys.end());
                // Emptied under the same lock as the copy, so each key is delivered once and none
                // pushed in between is lost.
                pushed_keys.clear();
            },
            .copy_lines = [this](int first, int end) { picture_.copy_lines(first, end); },
            .show = [this] { show(); },
            .picture = [this] { return picture_.as_shown(); },
        };
    }

private:
    void show() {
        std::lock_guard guard(side_mutex);
        shown.width = picture_.width();
        shown.height = picture_.height();
        const std::uint32_t* words = picture_.line(0);
        shown.pixels.resize(static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height));
        std::transform(words, words + shown.pixels.size(), shown.pixels.begin(), [](std::uint32_t pixel) { return pixel & 0x00FFFFFF; });
        ++shown.presents;
    }

    ScreenCopy picture_;  // the lines copied so far
};

void run_test_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    {
        // Reset before the opening is reported, so a test never sees the last screen's frame; keys
        // pushed earlier are dropped. The cycle count is not reset.
        std::lock_guard guard(side_mutex);
        running = true;
        shown = test_side::Frame{};
        window_title = title;
        pushed_keys.clear();
    }
    WindowStart start;
    start.opened = true;
    start.refresh_rate = TEST_SIDE_REFRESH_RATE;
    start.driver_name = "test";
    opened(start);

    TestWindow window(screen);
    WindowCycle cycle(screen, window.steps(), WINDOW_PERIOD);
    for (;;) {
        const bool more = cycle.run();
        std::unique_lock guard(side_mutex);
        // Counted after the cycle has run, so a waiter that sees the new count also finds what
        // that cycle showed. The last cycle is counted too, before the loop ends.
        ++cycles_served;
        side_changed.notify_all();
        if (!more) break;
        // The stop wakes no one here: the last cycle comes at most one period late.
        side_changed.wait_for(guard, WINDOW_PERIOD);
    }
    std::lock_guard guard(side_mutex);
    running = false;
    side_changed.notify_all();
}

}  // namespace

namespace test_side {

void use(bool on) { give_window_side(on ? run_test_side : nullptr); }

Frame frame() {
    std::lock_guard guard(side_mutex);
    return shown;
}

std::string title() {
    std::lock_guard guard(side_mutex);
    return window_title;
}

void push_key(const KeyInput& input) {
    std::lock_guard guard(side_mutex);
    pushed_keys.push_back(input);
}

bool wait_for_cycles(int cycles) {
    std::unique_lock guard(side_mutex);
    if (!running) return false;
    const std::uint64_t target = cycles_served + static_cast<std::uint64_t>(std::max(cycles, 0));
    // With 5 cycles served, asking for 2 waits for 7; if the side ends at 6, the wait stops and
    // the result is false.
    side_changed.wait(guard, [&] { return cycles_served >= target || !running; });
    return cycles_served >= target;
}

}  // namespace test_side
