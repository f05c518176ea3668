#include "platform/screen/window_cycle.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <mutex>
#include <utility>

#include "platform/drawing/stored_rows.h"
#include "platform/screen/line_runs.h"
#include "platform/screen/screen_hooks.h"

namespace {

constexpr std::size_t KEYS_HELD_OVER_LIMIT = 1024;

}  // namespace

WindowCycle::WindowCycle(Screen& screen, CycleSteps steps, std::chrono::steady_clock::duration period)
    : screen_(screen), steps_(std::move(steps)), period_(period) {}

bool WindowCycle::run() {
    if (stopped_) return false;
    steps_.serve();
    // A nested cycle in the serve may have been the last.
    if (stopped_) return false;
    const bool copied = run_locked_part(steps_.serve);
    finish_cycle(copied);
    return !stopped_;
}

bool WindowCycle::run_nested(const std::function<void()>& serve_while_waiting) {
    if (stopped_) return false;
    finish_cycle(run_locked_part(serve_while_waiting));
    return !stopped_;
}

bool WindowCycle::run_locked_part(const std::function<void()>& serve) {
    // Read before the keys are taken, so that the answer counts every key pushed before the ask.
    const ScreenHooks* hooks = screen_hooks();
    const unsigned key_count_ask = hooks != nullptr ? hooks->key_counts_asked() : 0;

    if (!ticket_) ticket_ = screen_.lock_.join_queue();
    const FairLock::Ticket mine = *ticket_;
    while (!screen_.lock_.wait_turn(mine, std::chrono::steady_clock::now() + period_)) {
        serve();
        if (ticket_ != mine) return false;
    }
    ticket_.reset();

    bool copied = false;
    if (screen_.any_line_marked_) {
        for_each_marked_run(screen_.line_marked_, [&](int first, int end) {
            steps_.copy_lines(first, end);
            copied = true;
        });
        std::fill(screen_.line_marked_.begin(), screen_.line_marked_.end(), std::uint8_t{0});
        screen_.any_line_marked_ = false;
    }
    // Typed at once, in the order they came; held by the rule that keeps a tap until the program
    // has looked at it.
    const std::size_t arrived = keys_.size();
    steps_.take_keys(keys_);
    for (std::size_t key = arrived; key < keys_.size(); ++key) keyboard_type(keys_[key]);
    // A program that never looks at its keys must not let the keys held over pile up.
    if (keys_.size() > KEYS_HELD_OVER_LIMIT) keys_.erase(keys_.begin(), keys_.end() - KEYS_HELD_OVER_LIMIT);
    apply_inputs_for_one_cycle(keys_);
    const bool took_every_key = keys_.empty();
    // The answer waits for the cycle that has applied every key pushed before the ask.
    if (key_count_ask != 0 && took_every_key) hooks->answer_key_counts(key_count_ask);
    stopped_ = screen_.stop_requested_;
    screen_.lock_.unlock();
    return copied;
}

void WindowCycle::finish_cycle(bool lines_copied) {
    if (lines_copied) present(steps_.show);
    if (const ScreenHooks* hooks = screen_hooks(); hooks != nullptr) hooks->cycle_finished();
}

void WindowCycle::serve_until_stopped() {
    auto next_cycle = std::chrono::steady_clock::now();
    for (;;) {
        next_cycle += period_;
        if (!run()) return;
        wait_for_next_cycle(next_cycle);
        // A window system that stalls must not make the thread race to catch up afterwards.
        next_cycle = std::max(next_cycle, std::chrono::steady_clock::now() - period_);
    }
}

void WindowCycle::present(const std::function<void()>& show) {
    const ScreenHooks* hooks = screen_hooks();
    if (hooks == nullptr || hooks->presenting()) show();
    if (hooks != nullptr) hooks->presented(steps_);
}

void WindowCycle::wait_between_cycles_with(std::function<void(std::chrono::steady_clock::time_point until)> wait) {
    wait_ = std::move(wait);
}

void WindowCycle::wait_for_next_cycle(std::chrono::steady_clock::time_point until) {
    if (wait_) {
        wait_(until);
        return;
    }
    std::unique_lock guard(screen_.cycle_mutex_);
    screen_.cycle_changed_.wait_until(guard, until, [&] { return screen_.wake_requested_; });
    screen_.wake_requested_ = false;
}

ScreenCopy::ScreenCopy(const Screen& screen)
    : screen_(screen),
      width_(static_cast<int>(screen.image->width)),
      height_(static_cast<int>(screen.image->height)),
      words_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void ScreenCopy::copy_lines(int first, int end) {
    first = std::max(first, 0);
    end = std::min(end, height_);
    for (int y = first; y < end; ++y) {
        std::copy_n(stored_row(*screen_.image, y), width_, words_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
    }
}

WindowPixels ScreenCopy::as_shown() const {
    return {WindowPixels::Layout::xrgb_words, width_, height_, words_.data(), static_cast<std::size_t>(width_) * 4};
}

void WindowCycle::note_finished() {
    if (const ScreenHooks* hooks = screen_hooks(); hooks != nullptr) hooks->window_finished();
}

WindowStart WindowThread::start(std::function<void(const WindowOpened& opened)> side) {
    std::promise<WindowStart> started;
    std::future<WindowStart> answer = started.get_future();
    thread_ = std::thread([side = std::move(side), started = std::move(started)]() mutable {
        side([&started](const WindowStart& start) { started.set_value(start); });
        WindowCycle::note_finished();
    });
    const WindowStart start = answer.get();
    if (!start.opened) thread_.join();
    return start;
}

void WindowThread::join() { thread_.join(); }
