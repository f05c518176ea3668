#pragma once
// Hooks through which tests and benchmarks watch and steer the platform. The program itself
// never sets them; without them the platform behaves exactly as it does for the program.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/image.h"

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
// The screen operations call the hooks in force through these.
void call_after_open_hook();
void call_after_unlock_hook(const Image& screen);

// Blocks until the window thread has completed `cycles` more whole cycles (events taken in,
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
    std::uint64_t presents = 0;  // presents since the screen opened
};

// While on, every present keeps a copy of the window's pixels for window_contents.
void keep_window_contents(bool on);
// The copy kept at the last present; it outlives close_screen.
WindowContents window_contents();

// While off, the window thread still copies marked lines and clears the marks but does not
// present; benchmarks use it to measure what presenting costs.
void set_presenting(bool on);

// How many typed keys wait in the queue, without taking any; 0 while no screen is open.
int typed_keys_waiting();
