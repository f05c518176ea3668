#pragma once
// The keyboard controls of the user light, looked at once per pass before the screen is locked.

#include <array>
#include <cstdint>

#include "demo/demo_state.h"

// PC set-1 scancodes of the keys the demo reads.
namespace keys {
inline constexpr int ESCAPE = 1;
inline constexpr int ENTER = 28;
inline constexpr int A = 30;
inline constexpr int Z = 44;
inline constexpr int SPACE = 57;
inline constexpr int HOME = 71;
inline constexpr int UP = 72;
inline constexpr int PAGE_UP = 73;
inline constexpr int LEFT = 75;
inline constexpr int RIGHT = 77;
inline constexpr int DOWN = 80;
inline constexpr int PAGE_DOWN = 81;
}  // namespace keys

// The colours Enter steps through, in order.
inline constexpr std::array<std::uint32_t, 8> LIGHT_COLOURS = {
    0x0000FF,  // blue
    0x00FF00,  // green
    0xFF0000,  // red
    0x00FFFF,  // cyan
    0xFF00FF,  // magenta
    0xFFFF00,  // yellow
    0xFFFFFF,  // white
    0x000000,  // black
};

inline constexpr std::int32_t MOVE_STEP = 10;
inline constexpr std::uint32_t INTENSITY_STEP = 10;
inline constexpr double FALLOFF_STEP = 0.1;

// Turns every held control key into its change of the user light, in a fixed order. Space and
// Enter act once per press: afterwards the pass waits until the key is up.
void apply_controls(DemoState& state);

// Waits, emptying the typed-key queue, until the key is no longer held.
void wait_for_release(int scancode);
