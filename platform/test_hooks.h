#pragma once
// How tests and benchmarks watch and steer the platform: the one place they do. It is a library
// of its own beside the platform (platform_test_hooks, platform/test_hooks/), which installs its
// hooks in the platform's seams when linked in; the program is linked with the platform
// alone. Left alone, the platform with the hooks behaves exactly as without them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/image.h"

// ---- For tests and benchmarks ---------------------------------------------------------------

struct PlatformHooks {
    // Called once open_screen has the window open and its thread running, before it returns.
    std::function<void()> after_open;
    // Called on the drawing thread after each unlock_screen, once the lock is released.
    std::function<void(const Image& screen)> after_unlock;
    // Takes the place of ending the process in end_program, after the screen is closed.
    // It must not return: throw to leave the program's code.
    std::function<void(int code)> end_process;
};
void set_platform_hooks(PlatformHooks hooks);
// The hooks in force.
PlatformHooks platform_hooks();

// Blocks until the window side has completed `cycles` more whole cycles (events taken in,
// marked lines copied, window presented). A cycle that starts after the call takes in every
// event pushed before it, so two cycles always suffice. False when no screen is open, and when
// another thread closes the screen during the wait.
// Must not be called while holding the screen lock.
bool wait_for_window_cycles(int cycles);

// What the window showed at the last present: 0x00RRGGBB words, row after row.
struct WindowContents {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint64_t presents = 0;  // presents since the program started, of any screen
};
// While on, every present keeps a copy of the window's pixels for window_contents.
void keep_window_contents(bool on);
// The copy kept at the last present; it outlives close_screen.
WindowContents window_contents();

// While off, the window side still copies marked lines and clears the marks but does not
// present; benchmarks use it to measure what presenting costs.
void set_presenting(bool on);

// Whether drawing on the locked screen is recorded and run in bands at the unlock
// (recorded_drawing.h); on by default but in the browser build without threads. Tests and
// benchmarks compare both paths. What a thread recorded before the switch runs before its next
// drawing either way.
void set_screen_drawing_recorded(bool on);
bool screen_drawing_recorded();
// Alpha puts blend with the kernel of this name from runnable_blend_kernels (blend.h) instead of
// the fastest, so that a benchmark can give the desktop the page's vector width; an empty name
// restores the fastest. False, with nothing changed, for a name this processor cannot run.
bool set_blend_kernel(std::string_view name);

// The clock that timer_seconds reads, in seconds, so that a test can step time instead of
// waiting for it; an empty one restores the counter. Set it only while no demo runs.
void set_test_clock(std::function<double()> clock);

// Takers of the screen lock whose turn has not ended, the holder included; 0 while no screen
// is open. Lets a test know that a thread waits for the lock before it goes on.
std::uint64_t screen_lock_takers();
// The screen's line marks, one byte a line, and then none; the caller holds the screen lock.
std::vector<std::uint8_t> take_screen_line_marks();

// How many typed keys wait in the queue, without taking any; 0 while no screen is open.
int typed_keys_waiting();

// For a test that cannot take the screen lock itself (the page's, from the browser's main
// thread): asks the next window cycle to count the held keys and the waiting typed keys under
// the lock, and returns the number of the ask. Once window_key_counts().answered has reached
// it, the counts are what that cycle saw, every key event pushed before the ask applied.
unsigned ask_window_key_counts();
struct WindowKeyCounts {
    unsigned answered = 0;
    int held = 0;
    int waiting = 0;
};
WindowKeyCounts window_key_counts();
