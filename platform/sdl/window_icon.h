#pragma once
// The window's icon, drawn by the build (tools/generators/make_icon.cpp) from the same picture as the
// Windows program's icon and the installed icons, at several sizes. Internal to the SDL side.

#include <cstdint>

// WINDOW_ICON_COUNT sizes, smallest first; WINDOW_ICON_SIZES[i] × WINDOW_ICON_SIZES[i] pixels each.
extern const int WINDOW_ICON_SIZES[];
extern const int WINDOW_ICON_COUNT;
// Pixels 0xAARRGGBB, row after row, of each size in turn.
extern const std::uint32_t WINDOW_ICON_PIXELS[];
