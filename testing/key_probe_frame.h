#pragma once
// The one frame the key probe (tests/key_probe.cpp) shows: every pixel a colour of its own, so
// that a test finds the probe's window by it, on a compositor too, and knows it has drawn.

#include <cstdint>

inline constexpr int KEY_PROBE_WIDTH = 800;
inline constexpr int KEY_PROBE_HEIGHT = 600;

// 0x00RRGGBB of the pixel at column x, row y.
inline std::uint32_t key_probe_pixel(int x, int y) { return static_cast<std::uint32_t>(x * 0x010307 + y * 0x050103) & 0xFFFFFF; }
