/*
 * Checks settings given as strings, and picks "x11" when a comma-separated driver list names
 * "wayland".
 */
#include "platform/linux/environment.h"

bool is_set(const char* value) { return value != nullptr && *value != '\0'; }

bool names_sdl_driver(std::string_view list, std::string_view driver) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Compares whole entries, spaces included, so "wayland" does not match "x11, wayland".
        if (list.substr(0, comma) == driver) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

const char* sdl_drivers_for_x(const char* drivers) {
    return drivers != nullptr && names_sdl_driver(drivers, "wayland") ? "x11" : nullptr;
}
