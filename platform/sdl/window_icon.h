#pragma once
// The window's icon, drawn by the build (tools/make_icon.cpp) from the same picture as the
// Windows program's icon and the installed icons. Internal to the SDL side.

#include <cstdint>

extern const int WINDOW_ICON_SIZE;
// WINDOW_ICON_SIZE × WINDOW_ICON_SIZE pixels 0xAARRGGBB, row after row.
extern const std::uint32_t WINDOW_ICON_PIXELS[];
