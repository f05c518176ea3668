#pragma once
// The environment as the window sides' probes read it (window_sides.h). Internal to the
// platform layer.

#include <functional>
#include <string_view>

// Reads one environment variable: null when unset. The program's is getenv; a test's, a table.
using Environment = std::function<const char*(const char* name)>;

// Whether a variable is set and not empty.
bool is_set(const char* value);
// Whether SDL's comma-separated list of video drivers (SDL_VIDEODRIVER, as SDL reads it) names
// `driver`.
bool names_sdl_driver(std::string_view list, std::string_view driver);
// What SDL_VIDEODRIVER becomes before SDL starts for the X side: "x11" where it names SDL's
// Wayland driver, which never opens a window here; null to leave it as it is.
const char* sdl_drivers_for_x(const char* drivers);
