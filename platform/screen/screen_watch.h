#pragma once
// Where the platform's test build watches and steers the screen and its window cycle
// (test_hooks.h says what for; platform/watched/ keeps it). The program is built without
// LIGHTDEMO_WATCHED, and then every point below is a constant or nothing, which leaves no
// trace in it. Internal to the platform layer.

#include <cstdint>

#include "platform/image.h"
#include "platform/screen/window_pixels.h"

#if LIGHTDEMO_WATCHED

// open_screen has the window open and its thread running.
void watch_screen_opened();
// The drawing thread's unlock_screen released the lock.
void watch_screen_unlocked(const Image& screen);
// Whether a present hands the picture to the window system.
bool watch_presenting();
// Whether a present keeps a copy of what the window shows, and the copy of present `presents`.
bool watch_keeps_window_contents();
void watch_keep_window_contents(const WindowPixels& shown, std::uint64_t presents);
// The key count a cycle answers, 0 while none is asked; read before the cycle takes its keys.
unsigned watch_key_counts_asked();
// Under the screen lock, once the cycle applied its keys.
void watch_answer_key_counts(unsigned ask, int held, int waiting);

#else

inline void watch_screen_opened() {}
inline void watch_screen_unlocked(const Image&) {}
constexpr bool watch_presenting() { return true; }
constexpr bool watch_keeps_window_contents() { return false; }
inline void watch_keep_window_contents(const WindowPixels&, std::uint64_t) {}
constexpr unsigned watch_key_counts_asked() { return 0; }
inline void watch_answer_key_counts(unsigned, int, int) {}

#endif
