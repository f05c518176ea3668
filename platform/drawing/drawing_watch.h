#pragma once
// Where tests and benchmarks steer drawing (test_hooks.h): whether drawing on the locked screen
// is recorded, so that they compare both paths, and which blend kernel alpha puts use. Until the
// test hooks install a watch, none is set and drawing takes the build's choice. Internal to the
// platform layer.

#include "platform/drawing/blend.h"

struct DrawingWatch {
    // Whether drawing on the locked screen is recorded, given the build's choice.
    bool (*screen_drawing_recorded)(bool built_in);
    // The blend kernel alpha puts use, given the fastest.
    BlendRowFunction (*blend_kernel)(BlendRowFunction built_in);
};
// `watch` (null: none) must outlive its use; the test hooks set theirs once, before any drawing.
void set_drawing_watch(const DrawingWatch* watch);
const DrawingWatch* drawing_watch();

inline bool watch_screen_drawing_recorded(bool built_in) {
    const DrawingWatch* watch = drawing_watch();
    return watch != nullptr ? watch->screen_drawing_recorded(built_in) : built_in;
}
inline BlendRowFunction watch_blend_kernel(BlendRowFunction built_in) {
    const DrawingWatch* watch = drawing_watch();
    return watch != nullptr ? watch->blend_kernel(built_in) : built_in;
}
