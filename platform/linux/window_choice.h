#pragma once
// Which window side the Linux build opens its window with: the Wayland side or SDL's (X, or
// what SDL_VIDEODRIVER asks SDL for). Internal to the platform layer; free of any window
// system's headers, so the rule is tested as a table.

#include <string>

// The program's own variable that asks for a side: "wayland" or "x11".
inline constexpr char WINDOW_SYSTEM_VARIABLE[] = "LIGHTDEMO_WINDOW";

enum class WindowSystem {
    wayland,           // the Wayland side, asked for: its failure is the window's
    x11,               // SDL on its X driver, asked for
    sdl,               // SDL on the driver it picks or SDL_VIDEODRIVER names
    wayland_else_sdl,  // the Wayland side where its compositor answers, SDL otherwise
};

struct WindowChoice {
    WindowSystem system = WindowSystem::sdl;
    std::string failure;  // why no window can open: the variable asks for no known side
};

// The choice from the environment's values (null when unset): LIGHTDEMO_WINDOW when set and not
// empty; otherwise SDL when SDL_VIDEODRIVER names a driver, Wayland first when WAYLAND_DISPLAY or
// WAYLAND_SOCKET names a compositor, and SDL otherwise.
WindowChoice choose_window_system(const char* asked, const char* sdl_video_driver, const char* wayland_display,
                                  const char* wayland_socket);
