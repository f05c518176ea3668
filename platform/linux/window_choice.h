#pragma once
// Which window side the Linux build opens its window with: the Wayland side or SDL's (X, or
// another driver that SDL_VIDEODRIVER asks SDL for, but never SDL's own Wayland one). Internal
// to the platform layer; free of any window system's headers, so the rule is tested as a table.

#include <string>
#include <string_view>

// The program's own variable that asks for a side: "wayland" or "x11".
inline constexpr char WINDOW_SYSTEM_VARIABLE[] = "LIGHTDEMO_WINDOW";

enum class WindowSystem {
    wayland,           // the Wayland side, asked for: its failure is the window's
    x11,               // SDL on its X driver, asked for
    sdl,               // SDL on X, or on the driver SDL_VIDEODRIVER names, which is not Wayland
    wayland_else_x11,  // the Wayland side where its compositor answers, SDL's X driver otherwise
};

struct WindowChoice {
    WindowSystem system = WindowSystem::sdl;
    std::string failure;  // why no window can open: the variable asks for no known side
    // Where SDL_VIDEODRIVER names SDL's Wayland driver, SDL is given "x11" in its place should
    // the window open through SDL; empty to leave the variable as it is.
    std::string sdl_video_driver;
};

// The choice from the environment's values (null when unset): LIGHTDEMO_WINDOW when set and not
// empty. Otherwise, when SDL_VIDEODRIVER names drivers (a comma-separated list, as SDL reads
// it): the Wayland side where it names wayland (and X after it where it also names x11), SDL on
// those drivers where it does not. Otherwise the Wayland side first where WAYLAND_DISPLAY or
// WAYLAND_SOCKET names a compositor, and SDL's X driver after it or alone.
WindowChoice choose_window_system(const char* asked, const char* sdl_video_driver, const char* wayland_display,
                                  const char* wayland_socket);

// `value` as a message may show it: printable ASCII as itself, any other byte, a quote and a
// backslash as \xNN or \" and \\, and no more than `limit` bytes of it, "..." marking the cut.
std::string shown_escaped(std::string_view value, std::size_t limit);
