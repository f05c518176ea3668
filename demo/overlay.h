#pragma once
// The status overlay in the top-left corner, and the frame rate it shows.

#include <array>

#include "demo/demo_state.h"
#include "platform/text.h"

inline constexpr int OVERLAY_LINES = 7;

struct OverlayLine {
    Text text;
    double x = 0;
    double y = 0;
};

// The seven lines of the current pass, with their positions on the screen.
std::array<OverlayLine, OVERLAY_LINES> overlay_lines(const DemoState& state);

// Draws the seven lines onto the screen; the screen is locked by the caller.
void draw_overlay(const DemoState& state);

// The first clock reading, after the rest of start-up.
void start_frame_rate(DemoState& state);

// Counts one pass; once an interval of at least a second is complete, its count becomes the
// figure shown and a fresh interval begins.
void count_frame(DemoState& state);
