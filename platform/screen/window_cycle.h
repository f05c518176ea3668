#pragma once
// The window cycle, the same for every window side, which gives it only what differs from one
// window system to another. Internal to the platform layer.
//
// One cycle, about every 10 ms:
//   1. the side serves its window system (takes in its events and keys, answers it);
//   2. the cycle waits for the screen lock in its turn, the side serving all the while, so the
//      window keeps answering its system however long the program draws or waits;
//   3. under the lock: the marked lines are handed to the side to copy into its picture, the key
//      events it took in are typed at once and go to the held keys by the one rule of every side
//      (apply_inputs_for_one_cycle: a release waits until the program has looked at its press,
//      but for a key pressed while the program waits for another's release),
//      and the stop is read;
//   4. the lock is released; the lines copied are presented; the screen's hooks, where tests set them
//      (screen_hooks.h), hears of the present and of the cycle's end.
// The cycle that sees the stop is the last.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/keys/key_state.h"
#include "platform/screen/shared_screen.h"
#include "platform/screen/window.h"
#include "platform/screen/window_pixels.h"

// Every side's cycle comes about this often.
inline constexpr auto WINDOW_PERIOD = std::chrono::milliseconds(10);

// What a window side gives the cycle: its steps of each cycle.
struct CycleSteps {
    // Takes in the window system's events and answers it. Not under the lock.
    std::function<void()> serve;
    // Moves the key events taken in since it was last called into `keys`. Under the lock.
    std::function<void(std::vector<KeyInput>& keys)> take_keys;
    // Copies screen lines first..end − 1 into the side's picture. Under the lock.
    std::function<void(int first, int end)> copy_lines;
    // Hands the lines copied in this cycle to the window system. Not under the lock.
    std::function<void()> show;
    // What the window shows once presented.
    std::function<WindowPixels()> picture;
};

// A side's copy of the screen: its words as they are, line for line, as the cycle copies the
// marked lines into it under the lock (copy_lines) and the side shows them from outside it. The
// picture of every side but SDL's, which copies straight into its scaled surface.
class ScreenCopy {
public:
    explicit ScreenCopy(const Screen& screen);
    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint32_t* line(int y) const { return words_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    // Copies screen lines first..end − 1. Under the lock.
    void copy_lines(int first, int end);
    // The copy as a window that shows the screen's words as they are.
    WindowPixels as_shown() const;

private:
    const Screen& screen_;
    int width_;
    int height_;
    std::vector<std::uint32_t> words_;
};

class WindowCycle {
public:
    WindowCycle(Screen& screen, CycleSteps steps, std::chrono::steady_clock::duration period);

    // One whole cycle; false when it, or one before it, saw the stop, which makes it the last.
    bool run();
    // A cycle that starts while the side serves its window system inside run, as in a modal
    // loop that the window system runs in the side's serve (a window being dragged): it waits
    // in the lock's queue in the place of the cycle it interrupts, which would otherwise never
    // get its turn, serving with `serve_while_waiting` meanwhile, and ends that cycle for it.
    bool run_nested(const std::function<void()>& serve_while_waiting);
    // On the window side's own thread: a cycle about every period, sleeping between them, until
    // the last one. A stop wakes the sleep.
    void serve_until_stopped();
    // For a side that can wait on its window system's events: between cycles `wait` runs until
    // the time it is given, taking in and answering events as they come, in place of the
    // cycle's sleep. A stop is then seen by the next cycle, at most a period later.
    void wait_between_cycles_with(std::function<void(std::chrono::steady_clock::time_point until)> wait);
    // A present outside the cycle, for a window that lost what it showed: `show` hands the side's
    // picture to the window system, as the cycle's present does.
    void present(const std::function<void()>& show);

    // Tells the screen's hooks that the window side is done. The screen may be gone at once
    // afterwards: the side touches it no more.
    static void note_finished();

private:
    // Waits for the lock in turn, serving meanwhile, and runs the part under it: true when it
    // copied lines for the present. A nested cycle that takes its place in the queue does that
    // part instead, and this one then copies nothing.
    bool run_locked_part(const std::function<void()>& serve);
    // Unlocked: presents what the locked part copied and counts the cycle.
    void finish_cycle(bool lines_copied);
    void wait_for_next_cycle(std::chrono::steady_clock::time_point until);

    Screen& screen_;
    CycleSteps steps_;
    std::chrono::steady_clock::duration period_;
    std::function<void(std::chrono::steady_clock::time_point until)> wait_;  // empty: sleep
    std::vector<KeyInput> keys_;  // typed, and held over for the key state
    std::optional<FairLock::Ticket> ticket_;  // the place in the lock's queue while waiting
    bool stopped_ = false;                    // a cycle saw the stop: the last has been
};

// The thread of a window side that has one (window.cpp keeps it). start runs `side` on a
// thread of its own, which opens the window and gives how that went to `opened`, returning at
// once when it failed; otherwise it serves the window until the last cycle, closes it and
// returns. The thread then reports WindowCycle::note_finished. start returns the answer once it
// is given, with the thread ended when the window did not open; join waits for the end of an
// opened one.
class WindowThread {
public:
    WindowStart start(std::function<void(const WindowOpened& opened)> side);
    void join();

private:
    std::thread thread_;
};
