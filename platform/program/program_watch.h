#pragma once
// Where the platform's test build steers the clock and the program's end (test_hooks.h,
// platform/watched/). The program is built without LIGHTDEMO_WATCHED: the clock is then the
// counter alone and the end ends the process. Internal to the platform layer.

#if LIGHTDEMO_WATCHED
// True, with the test's reading, while a test clock is set.
bool watch_clock(double& seconds);
// Called by end_program once the screen is closed; a test's end returns no more.
void watch_process_end(int code);
#else
constexpr bool watch_clock(double&) { return false; }
inline void watch_process_end(int) {}
#endif
