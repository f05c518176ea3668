// The side's table on Linux: the Wayland side or SDL's, as window_choice.h chooses, both with a
// thread of their own.

#include <cstdlib>

#include "platform/linux/window_choice.h"
#include "platform/linux/window_sides.h"
#include "platform/screen/window.h"

void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    const WindowChoice choice = choose_window_system(std::getenv(WINDOW_SYSTEM_VARIABLE), std::getenv("SDL_VIDEODRIVER"),
                                                     std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"));
    if (!choice.failure.empty()) {
        WindowStart start;
        start.failure = choice.failure;
        opened(start);
        return;
    }
    std::string wayland_failure;
    if (choice.system == WindowSystem::wayland || choice.system == WindowSystem::wayland_else_x11) {
        if (wayland_side::run(screen, title, opened, wayland_failure)) return;
        if (choice.system == WindowSystem::wayland) {
            WindowStart start;
            start.failure = "no Wayland window: " + wayland_failure;
            opened(start);
            return;
        }
    }
    // When Wayland was tried first, a failure says why neither opened.
    const WindowOpened opened_on_sdl = [&](const WindowStart& start) {
        if (start.opened || wayland_failure.empty()) return opened(start);
        WindowStart both = start;
        both.failure = "no Wayland window (" + wayland_failure + "), and " + start.failure;
        opened(both);
    };
    // SDL never opens its own Wayland window (it would find wayland-0 with no WAYLAND_DISPLAY):
    // X, or the other driver SDL_VIDEODRIVER names. The program's thread waits for the window
    // meanwhile, and no other thread reads the environment.
    if (!choice.sdl_video_driver.empty()) setenv("SDL_VIDEODRIVER", choice.sdl_video_driver.c_str(), 1);
    sdl_side::run(screen, title, opened_on_sdl, true);
}

bool window_side_has_thread() { return true; }
void serve_window_side_before_lock(Screen&) {}
void finish_window_side(Screen&) {}
