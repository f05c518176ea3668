#pragma once
// The window sides of the Linux build and which of them opens the window, as SDL keeps a list of
// its video drivers. Each side is a folder of its own (sdl/ for X, wayland/) that defines one
// entry; the list below names them; window_sides.cpp runs the list as the side's table
// (system/system.h) and is the only place that knows there is more than one. Internal to the
// platform layer; free of any window system's headers, so the choice is tested as a table.

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/environment.h"
#include "platform/screen/window.h"

struct LinuxWindowSide {
    // What LIGHTDEMO_WINDOW asks for it by, and --help shows it as.
    const char* name;
    // What it opens, for a failure that comes with another side's: "Wayland window". Null where
    // the side's own failures say it.
    const char* window;
    // When the program tries it unless asked for one side: one line for --help.
    const char* help;
    // Whether the program tries it unless asked for one side, from the environment alone.
    bool (*probe)(const Environment& environment);
    // Opens a window of the screen's size titled `title`, gives `opened` the open window, serves
    // it until the last cycle, closes it and returns true. When it cannot open, returns false with
    // why in `failure`, having neither called `opened` nor left anything running, so that the
    // next side may try.
    bool (*run)(Screen& screen, const std::string& title, const WindowOpened& opened, std::string& failure);
};

// The list, in the order the program tries the sides: one line a side, the entry that its folder
// defines as <word>_window_side.
#define LINUX_WINDOW_SIDES(side) \
    side(wayland)                \
    side(x11)

#define LINUX_WINDOW_SIDE_DECLARED(word) extern const LinuxWindowSide word##_window_side;
LINUX_WINDOW_SIDES(LINUX_WINDOW_SIDE_DECLARED)
#undef LINUX_WINDOW_SIDE_DECLARED

// The program's own variable that asks for one side by name.
inline constexpr char WINDOW_SIDE_VARIABLE[] = "LIGHTDEMO_WINDOW";

struct SidesToTry {
    std::vector<const LinuxWindowSide*> sides;  // in order; the first that opens serves the window
    std::string failure;                        // why none may: the variable names no side
};
// The side that LIGHTDEMO_WINDOW names, when set and not empty; otherwise each side whose probe
// answers yes, in the list's order.
SidesToTry window_sides_to_try(const Environment& environment);

// What the program says when no side opened, from each side tried and its failure, in order.
std::string failure_of_sides(const std::vector<std::pair<const LinuxWindowSide*, std::string>>& failures);

// `value` as a message may show it: printable ASCII as itself, any other byte, a quote and a
// backslash as \xNN or \" and \\, and no more than `limit` bytes of it, "..." marking the cut.
std::string shown_escaped(std::string_view value, std::size_t limit);
