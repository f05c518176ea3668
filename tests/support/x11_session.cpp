#include "tests/support/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The current environment without SDL_VIDEODRIVER, with DISPLAY set to `display`.
// In a sanitizer build the programs run here check no leaks: SDL unloads the X libraries it
// loaded when it quits, so what those libraries keep for the life of a process is reported from
// unknown modules that no suppression can name. The headless tests and the soak, which load
// no X library, check the program's own leaks.
std::vector<std::string> environment_for(const std::string& display) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "SDL_VIDEODRIVER=", 16) == 0 || std::strncmp(*entry, "DISPLAY=", 8) == 0) continue;
        entries.emplace_back(*entry);
        if (entries.back().starts_with("ASAN_OPTIONS=")) entries.back() += ":detect_leaks=0";
    }
    entries.push_back("DISPLAY=" + display);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& directory, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    std::vector<char*> args = pointers_to(argv);
    std::vector<char*> envp = pointers_to(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int wait_with_limit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Windows come and go while a program starts (SDL makes short-lived ones of its own), so one may
// vanish between listing the windows and asking about it. Xlib's default handler would end the
// test process for that; here the request just fails and the search goes on.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

X11Session::X11Session() {
    XSetErrorHandler(ignore_x_error);
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    // Xvfb picks a free display and writes its number to the descriptor given, here fd 3.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    // The server's chatter, and its hold on the test's output, stay out of the test run.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> args = pointers_to(argv);
    const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        server_ = -1;
        close(pipe_fds[0]);
        return;
    }
    std::string number;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

X11Session::~X11Session() {
    if (server_ > 0) {
        kill(server_, SIGTERM);
        wait_with_limit(server_, std::chrono::milliseconds(5000));
    }
}

pid_t X11Session::start_program(const std::string& program, const std::string& directory) {
    return spawn({program}, environment_for(display_), directory, -1);
}

int X11Session::wait_for_exit(pid_t pid, std::chrono::seconds limit) { return wait_with_limit(pid, limit); }

bool X11Session::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = spawn(argv, environment_for(display_), "", -1);
    return pid > 0 && wait_with_limit(pid, std::chrono::milliseconds(20000)) == 0;
}

unsigned long X11Session::find_window(const std::string& title, std::chrono::seconds limit) {
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return 0;
    unsigned long found = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (found == 0 && std::chrono::steady_clock::now() < deadline) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
                    if (title == name && XGetWindowAttributes(x, children[i], &attributes) != 0 &&
                        attributes.map_state == IsViewable) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(x);
    return found;
}

std::vector<std::uint32_t> X11Session::capture(unsigned long window, int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) return pixels;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window, &attributes) != 0) {
        XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            width = attributes.width;
            height = attributes.height;
            pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < width; ++column) {
                    pixels[static_cast<std::size_t>(row) * width + column] =
                        static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0x00FFFFFF;
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(x);
    return pixels;
}
