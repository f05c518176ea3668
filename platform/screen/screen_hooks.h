#pragma once
// Where tests and benchmarks watch and steer the screen and its window cycle (test_hooks.h says
// what for). The screen keeps nothing for them: the test hooks install theirs and count, copy
// and answer on their side of it. Until then none is set, and every point below is one load of
// a null pointer. Internal to the platform layer.

#include "platform/image.h"

struct CycleSteps;

struct ScreenHooks {
    // open_screen has the window open and its thread running.
    void (*opened)();
    // The drawing thread's unlock_screen released the lock.
    void (*unlocked)(const Image& screen);
    // Whether a present hands the picture to the window system.
    bool (*presenting)();
    // After each present, with the side whose picture (CycleSteps::picture) the window shows.
    void (*presented)(const CycleSteps& steps);
    // Read before a cycle takes its keys: the key count it is asked for, 0 for none.
    unsigned (*key_counts_asked)();
    // Under the screen lock, once the cycle applied every key it took: answers `ask`.
    void (*answer_key_counts)(unsigned ask);
    // A whole window cycle ended (events taken in, marked lines copied, window presented).
    void (*cycle_finished)();
    // The window side is done with the screen, which may be gone at once afterwards.
    void (*window_finished)();
};
// `hooks` (null: none) must outlive its use; the test hooks set theirs once, before any screen.
void set_screen_hooks(const ScreenHooks* hooks);
const ScreenHooks* screen_hooks();
