#pragma once
// The frames the built demo shows at start and after its first keys, worked out here from the
// picture the build makes and the lights' rule, with none of the demo's or the platform's code:
// for the tests that check the built program from outside, in a window.

#include <cstdint>
#include <optional>
#include <vector>

inline constexpr int DEMO_WIDTH = 800;
inline constexpr int DEMO_HEIGHT = 600;

// The 24-bit bottom-up picture the build makes, as 0x00RRGGBB row after row, read with no help
// from the demo's loader; empty when it cannot be read.
std::vector<std::uint32_t> read_background(const char* path);

// The frame below the overlay: the background, the fixed light and, unless it is off or off the
// screen, the user light of `user_colour` at its start position.
std::vector<std::uint32_t> lit_scene(const std::vector<std::uint32_t>& background, std::optional<std::uint32_t> user_colour);
