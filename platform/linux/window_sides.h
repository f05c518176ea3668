#pragma once
// The two window sides of the Linux build, sdl/ and wayland/: each gives its part of the side's
// table (system/system.h), and linux/window_side_linux.cpp runs the one that window_choice.h chooses.
// Internal to the platform layer.

#include <string>

#include "platform/screen/window.h"

namespace sdl_side {
// Opens the window through SDL and serves it until the last cycle, as run_window_side does;
// `x11_only` asks SDL for its X driver, unless SDL_VIDEODRIVER names one.
void run(Screen& screen, const std::string& title, const WindowOpened& opened, bool x11_only);
}  // namespace sdl_side

namespace wayland_side {
// Opens the window on the Wayland compositor that WAYLAND_DISPLAY names (or the default one).
// When it cannot, returns false with why in `failure`, having neither called `opened` nor left
// anything running. Otherwise gives `opened` the open window, serves it until the last cycle,
// closes it and returns true.
bool run(Screen& screen, const std::string& title, const WindowOpened& opened, std::string& failure);
}  // namespace wayland_side
