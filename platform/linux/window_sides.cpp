// The side's table on Linux: the list of window sides, tried in turn until one opens.

#include "platform/linux/window_sides.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/program.h"

namespace {

#define LINUX_WINDOW_SIDE_LISTED(word) &word##_window_side,
// Expands to the addresses of wayland_window_side and x11_window_side; the array's order is the
// order in which sides are tried, named in messages and listed in the help.
const LinuxWindowSide* const LISTED_SIDES[] = {LINUX_WINDOW_SIDES(LINUX_WINDOW_SIDE_LISTED)};
#undef LINUX_WINDOW_SIDE_LISTED

// The longest part of an unknown value that a message repeats.
constexpr std::size_t SHOWN_VALUE_LIMIT = 24;

// "a", "a or b", "a, b or c".
std::string names_of_sides() {
    std::string names;
    const std::size_t count = std::size(LISTED_SIDES);
    for (std::size_t i = 0; i < count; ++i) {
        // The last name is joined by "or": with three sides, i = 1 adds a comma and i = 2 adds "
        // or ".
        if (i > 0) names += i + 1 == count ? " or " : ", ";
        names += LISTED_SIDES[i]->name;
    }
    return names;
}

}  // namespace

std::string shown_escaped(std::string_view value, std::size_t limit) {
    std::string shown;
    for (std::size_t at = 0; at < value.size() && at < limit; ++at) {
        // Unsigned, so that a byte above 0x7F is not negative where char is signed: 0xE9 must
        // print as \xE9.
        const auto byte = static_cast<unsigned char>(value[at]);
        if (byte == '"' || byte == '\\') {
            shown += '\\';
            shown += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            // Holds the backslash, the x, two hex digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (value.size() > limit) shown += "...";
    return shown;
}

SidesToTry window_sides_to_try(const Environment& environment) {
    SidesToTry to_try;
    const char* asked = environment(WINDOW_SIDE_VARIABLE);
    if (is_set(asked)) {
        const std::string_view name(asked);
        for (const LinuxWindowSide* side : LISTED_SIDES) {
            if (name == side->name) {
                // A side asked for by name is tried alone and without its probe, so when it fails
                // no other side takes over.
                to_try.sides.push_back(side);
                return to_try;
            }
        }
        // An unknown name leaves the list of sides empty, and that is what makes run_window_side
        // report this text.
        to_try.failure = std::string(WINDOW_SIDE_VARIABLE) + " asks for a window system this program does not know (\"" +
                         shown_escaped(name, SHOWN_VALUE_LIMIT) + "\"); it can be " + names_of_sides();
        return to_try;
    }
    for (const LinuxWindowSide* side : LISTED_SIDES) {
        if (side->probe(environment)) to_try.sides.push_back(side);
    }
    if (to_try.sides.empty()) to_try.failure = "no window system is named for this program to open its window on";
    return to_try;
}

std::string failure_of_sides(const std::vector<std::pair<const LinuxWindowSide*, std::string>>& failures) {
    // "no Wayland window (why), and <the next side's failure>"; a side alone: "no Wayland window: why".
    std::string said;
    // Each side but the last puts its reason in brackets, so that the sentence can go on. With a
    // null window, the side's own text stands unchanged.
    for (std::size_t i = 0; i < failures.size(); ++i) {
        const auto& [side, why] = failures[i];
        if (i > 0) said += ", and ";
        if (side->window == nullptr) {
            said += why;
        } else {
            said += std::string("no ") + side->window + (i + 1 == failures.size() ? ": " + why : " (" + why + ")");
        }
    }
    return said;
}

void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened) {
    // The program's thread waits for the window meanwhile, and no other thread reads or sets
    // the environment.
    const SidesToTry to_try = window_sides_to_try([](const char* name) { return std::getenv(name); });
    std::vector<std::pair<const LinuxWindowSide*, std::string>> failures;
    for (const LinuxWindowSide* side : to_try.sides) {
        std::string failure;
        // True comes back only after the window has been served and closed. The side has then
        // already called `opened`, so it must not be called again here.
        if (side->run(screen, title, opened, failure)) return;
        // The order of trying is kept, since failure_of_sides words the last entry differently.
        failures.emplace_back(side, failure);
    }
    WindowStart start;
    // No failures here means that no side was tried, and in that case window_sides_to_try has set
    // its own reason.
    start.failure = failures.empty() ? to_try.failure : failure_of_sides(failures);
    // Reports the failure to the waiting program; the sides that returned false have not called
    // `opened`.
    opened(start);
}

bool window_side_has_thread() { return true; }
void serve_window_side_before_lock(Screen&) {}
void finish_window_side(Screen&) {}

std::string program_environment_help() {
    std::string help = "Environment:\n"
                       "  LIGHTDEMO_WINDOW     " +
                       names_of_sides() +
                       ", the window system to open the window on; by\n"
                       "                       default the first of these that opens:\n";
    for (const LinuxWindowSide* side : LISTED_SIDES) {
        std::string name = side->name;
        // Pads to nine columns, or to one space past a longer name: a three-letter name gets six
        // spaces, a nine-letter name one.
        name.resize(std::max<std::size_t>(name.size() + 1, 9), ' ');
        help += "                         " + name + side->help + "\n";
    }
    help += "  SDL_VIDEODRIVER      wayland opens the program's own Wayland window, as above (not\n"
            "                       SDL's); x11 or another SDL driver opens the window through SDL\n";
    return help;
}
