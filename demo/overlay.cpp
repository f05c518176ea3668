/*
 * Builds the overlay's texts afresh from the DemoState for each draw and keeps the count behind
 * the frame rate. start_frame_rate comes before count_frame, because it sets the time the first
 * interval is measured from. The figure shown changes only when an interval closes, so it stays 0
 * through the first one.
 */
#include "demo/overlay.h"

#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/font.h"

namespace {

Text literal(std::string_view chars) { return literal_text(chars.data(), chars.size()); }

}  // namespace

std::array<OverlayLine, OVERLAY_LINES> overlay_lines(const DemoState& state) {
    const Light& light = *state.user_light;
    // Each concat_text takes the text so far by move, and its result is assigned back before
    // position is used again.
    Text position = concat_text(literal("Position:  ("), int_to_text(get_x(light)));
    position = concat_text(std::move(position), literal(", "));
    position = concat_text(std::move(position), int_to_text(get_y(light)));
    position = concat_text(std::move(position), literal(")"));
    return {{
        {concat_text(literal("FPS:  "), uint_to_text(static_cast<std::uint32_t>(state.shown_fps))), 0, 0},
        {concat_text(literal("Intensity:  "), uint_to_text(state.shown_intensity)), 0, 10},
        {concat_text(literal("Fadeoff Value:  "), real_to_text(state.shown_falloff)), 0, 20},
        {std::move(position), 0, 30},
        {literal("Arrow keys to move light around, PGUP/PGDOWN to change intensity,"), 0, 50},
        {literal("a/z to change the falloff value, SPACE to turn the light on or off,"), 0, 60},
        {literal("ENTER to change colour"), 0, 70},
    }};
}

void draw_overlay(const DemoState& state) {
    // The loop keeps the temporary array alive to its end, so each text can be moved out of it.
    for (OverlayLine& line : overlay_lines(state)) draw_text(nullptr, line.x, line.y, std::move(line.text));
}

void start_frame_rate(DemoState& state) {
    state.fps_start = timer_seconds();
    state.frame_count = 0;
    state.shown_fps = 0;
}

void count_frame(DemoState& state) {
    const double now = timer_seconds();
    ++state.frame_count;
    // The pass that closes the interval is counted in it, and the count is not divided by the
    // time: 60 passes and one more at 1.01 s show 61.
    if (now - state.fps_start >= 1.0) {
        state.shown_fps = state.frame_count;
        state.frame_count = 0;
        // A fresh reading: the time spent here belongs to no interval.
        state.fps_start = timer_seconds();
    }
}
