/*
 * Chooses a window system from four environment values, which the caller reads and passes in, so
 * the result depends on the arguments alone. An explicit request decides first, then the SDL
 * driver list, then the two Wayland variables, with SDL as the last resort. Beside the system, the
 * result carries a replacement driver list and, for an unknown request, a failure whose quoted
 * text has been escaped and cut.
 */
#include "platform/linux/window_choice.h"

#include <cstdio>

#include "platform/program.h"

namespace {

// The longest part of an unknown value that a message repeats.
constexpr std::size_t SHOWN_VALUE_LIMIT = 24;

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

// Whether SDL's comma-separated list of drivers names `driver`.
bool names_driver(std::string_view list, std::string_view driver) {
    // Entries must match whole and exactly: "x11,wayland" names wayland, while "wayland2" or "
    // wayland" does not. Without a further comma, substr takes all that is left.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == driver) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

std::string shown_escaped(std::string_view value, std::size_t limit) {
    std::string shown;
    // The limit counts bytes read, not characters written: 24 unprintable bytes become 96
    // characters.
    for (std::size_t at = 0; at < value.size() && at < limit; ++at) {
        const auto byte = static_cast<unsigned char>(value[at]);
        if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (value.size() > limit) shown += "...";
    return shown;
}

WindowChoice choose_window_system(const char* asked, const char* sdl_video_driver, const char* wayland_display,
                                  const char* wayland_socket) {
    WindowChoice choice;
    const bool names_wayland = is_set(sdl_video_driver) && names_driver(sdl_video_driver, "wayland");
    // Set before the request is looked at, so asking for x11 while SDL_VIDEODRIVER is "wayland"
    // still carries the replacement.
    if (names_wayland) choice.sdl_video_driver = "x11";
    if (is_set(asked)) {
        const std::string_view name(asked);
        if (name == "wayland") {
            choice.system = WindowSystem::wayland;
        } else if (name == "x11") {
            choice.system = WindowSystem::x11;
        } else {
            // The system keeps its default, sdl, here, so a caller must check the failure before
            // using it.
            choice.failure = std::string(WINDOW_SYSTEM_VARIABLE) + " asks for a window system this program does not know (\"" +
                             shown_escaped(name, SHOWN_VALUE_LIMIT) + "\"); it can be wayland or x11";
        }
        return choice;
    }
    if (is_set(sdl_video_driver)) {
        // SDL's own Wayland driver would load OpenGL for a window this program draws itself.
        if (!names_wayland) {
            choice.system = WindowSystem::sdl;
        } else {
            // The list's order does not count: "x11,wayland" also tries Wayland first.
            choice.system = names_driver(sdl_video_driver, "x11") ? WindowSystem::wayland_else_x11 : WindowSystem::wayland;
        }
    } else if (is_set(wayland_display) || is_set(wayland_socket)) {
        choice.system = WindowSystem::wayland_else_x11;
    } else {
        choice.system = WindowSystem::sdl;
    }
    return choice;
}

std::string program_environment_help() {
    return "Environment:\n"
           "  LIGHTDEMO_WINDOW     wayland or x11, the window system to open the window on; by\n"
           "                       default Wayland where WAYLAND_DISPLAY names a compositor that\n"
           "                       answers, and X otherwise\n"
           "  SDL_VIDEODRIVER      wayland opens the program's own Wayland window, as above (not\n"
           "                       SDL's); x11 or another SDL driver opens the window through SDL\n";
}
