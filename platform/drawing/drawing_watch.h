#pragma once
// Where the platform's test build steers drawing (test_hooks.h, platform/watched/): whether
// drawing on the locked screen is recorded, so that tests and benchmarks compare both paths.
// The program is built without LIGHTDEMO_WATCHED and takes the build's choice. Internal to the
// platform layer.

#if LIGHTDEMO_WATCHED
bool watch_screen_drawing_recorded(bool built_in);
#else
constexpr bool watch_screen_drawing_recorded(bool built_in) { return built_in; }
#endif
