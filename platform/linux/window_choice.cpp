#include "platform/linux/window_choice.h"

#include <string_view>

#include "platform/program.h"

namespace {

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

WindowChoice choose_window_system(const char* asked, const char* sdl_video_driver, const char* wayland_display,
                                  const char* wayland_socket) {
    WindowChoice choice;
    if (is_set(asked)) {
        const std::string_view name(asked);
        if (name == "wayland") {
            choice.system = WindowSystem::wayland;
        } else if (name == "x11") {
            choice.system = WindowSystem::x11;
        } else {
            // Shown as a count, not as itself: the value may hold anything.
            choice.failure = std::string(WINDOW_SYSTEM_VARIABLE) + " asks for a window system this program does not know (" +
                             std::to_string(name.size()) + " bytes); it can be wayland or x11";
        }
        return choice;
    }
    if (is_set(sdl_video_driver)) {
        choice.system = WindowSystem::sdl;
    } else if (is_set(wayland_display) || is_set(wayland_socket)) {
        choice.system = WindowSystem::wayland_else_sdl;
    } else {
        choice.system = WindowSystem::sdl;
    }
    return choice;
}

std::string program_environment_help() {
    return "Environment:\n"
           "  LIGHTDEMO_WINDOW     wayland or x11, the window system to open the window on; by\n"
           "                       default Wayland where WAYLAND_DISPLAY names a compositor that\n"
           "                       answers, and X otherwise\n";
}
