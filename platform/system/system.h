#pragma once
// What a system gives the platform: everything the folders of one system define (linux/ with
// posix/ and its window sides sdl/ and wayland/; win32/; web/ with posix/), and nothing else
// does. A new system, or a new window side of one, defines what is here. Internal to the
// platform layer; free of any window system's headers, so that every rank of the platform may
// call what it lists.
//
// Two more that a system defines are public, as the program calls them: show_user_message
// (user_message.h) and program_environment_help (program.h).

#include <functional>
#include <string>
#include <string_view>

class Screen;  // screen/shared_screen.h

// ---- The window side (the core that serves it: screen/window.h) ---------------------------

struct WindowStart {
    bool opened = false;
    std::string failure;  // why not, when not opened
    int refresh_rate = 0;
    std::string driver_name;
};
using WindowOpened = std::function<void(const WindowStart&)>;

// The side's table is one of functions the side defines rather than of pointers, as the page
// without threads lets the browser run only through direct calls (emscripten's Asyncify).

// Opens a window of the screen's size titled `title` and gives how that went to `opened`. A side
// with a thread of its own runs this on that thread and, once the window is open, serves it there
// through a WindowCycle until the last cycle, then closes it. A side without one returns once
// the window is open.
void run_window_side(Screen& screen, const std::string& title, const WindowOpened& opened);
// Whether run_window_side gets a thread of its own.
bool window_side_has_thread();
// For a side without a thread of its own: called on the program's thread each time it is about
// to take the screen lock, to run a cycle when one is due.
void serve_window_side_before_lock(Screen& screen);
// After a stop, once the window thread (if any) has ended: the side's last step, on the
// program's thread.
void finish_window_side(Screen& screen);

// ---- The processor --------------------------------------------------------------------------

// How many cores the process may run on, at least 1: where the system confines a process to
// some of them (an affinity mask), only those count, so that helpers are not started to take
// turns on the same cores.
int usable_cores();

// ---- The program's name -------------------------------------------------------------------

// The path of the running program's file in UTF-8, empty when the system does not tell.
std::string running_program_path(int argc, char** argv);
// The characters that end a folder's name in that path.
std::string_view folder_separators();
