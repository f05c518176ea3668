#pragma once
// Where tests and benchmarks steer drawing (test_hooks.h): whether drawing on the locked screen
// is recorded, so that they compare both paths, and which blend kernel alpha puts use. Until the
// test hooks install theirs, none is set and drawing takes the build's choice. Internal to the
// platform layer.

#include "platform/drawing/blend.h"

struct DrawingHooks {
    // Whether drawing on the locked screen is recorded, given the build's choice.
    bool (*screen_drawing_recorded)(bool built_in);
    // The blend kernel alpha puts use, given the fastest.
    BlendRowFunction (*blend_kernel)(BlendRowFunction built_in);
};
// `hooks` (null: none) must outlive its use; the test hooks set theirs once, before any drawing.
void set_drawing_hooks(const DrawingHooks* hooks);
const DrawingHooks* drawing_hooks();

inline bool hooked_screen_drawing_recorded(bool built_in) {
    const DrawingHooks* hooks = drawing_hooks();
    return hooks != nullptr ? hooks->screen_drawing_recorded(built_in) : built_in;
}
inline BlendRowFunction hooked_blend_kernel(BlendRowFunction built_in) {
    const DrawingHooks* hooks = drawing_hooks();
    return hooks != nullptr ? hooks->blend_kernel(built_in) : built_in;
}
