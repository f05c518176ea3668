#pragma once
// Where the platform's test build steers drawing (test_hooks.h, platform/watched/): whether
// drawing on the locked screen is recorded, so that tests and benchmarks compare both paths,
// and which blend kernel alpha puts use. The program is built without LIGHTDEMO_WATCHED and takes
// the build's choice. Internal to the platform layer.

#include "platform/drawing/blend.h"

#if LIGHTDEMO_WATCHED
bool watch_screen_drawing_recorded(bool built_in);
BlendRowFunction watch_blend_kernel(BlendRowFunction built_in);
#else
constexpr bool watch_screen_drawing_recorded(bool built_in) { return built_in; }
constexpr BlendRowFunction watch_blend_kernel(BlendRowFunction built_in) { return built_in; }
#endif
