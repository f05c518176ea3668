#pragma once
// Everything the demo keeps while it runs. main owns the one DemoState for the whole run.

#include <cstdint>
#include <optional>

#include "demo/light.h"
#include "platform/image.h"

struct DemoState {
    OwnedImage background;  // 800 × 600, never changed after start-up
    // Held in place; optional only so that start-up constructs them in its own order, once the
    // screen is open. The exit destroys them (destroy) in its order, fixed light first.
    std::optional<Light> user_light;   // the light the controls change
    std::optional<Light> fixed_light;  // white, never changed after start-up

    // What the overlay shows: copies read back from user_light after each change.
    std::uint32_t shown_intensity = 0;
    double shown_falloff = 0.0;
    std::int32_t colour_index = 0;  // position in LIGHT_COLOURS of the last Enter's colour

    // Frame rate: passes completed in the interval that began at fps_start.
    double fps_start = 0.0;
    std::int32_t frame_count = 0;
    std::int32_t shown_fps = 0;  // passes of the last completed interval
};
