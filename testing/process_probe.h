#pragma once
// What a running process holds, read from outside through /proc: the OpenGL libraries it has
// mapped, its threads and its resident memory. `pid` is a process id, or "self".

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// The OpenGL and EGL libraries (and the software rasteriser behind them) mapped in process
// `pid`. libwayland-egl, which SDL 2 needs on every display, is Wayland's window shim for EGL
// and holds no part of OpenGL, so it is not one of them.
inline std::set<std::string> opengl_libraries(const std::string& pid) {
    std::set<std::string> found;
    std::ifstream maps("/proc/" + pid + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string name = line.substr(slash + 1);
        if (name.starts_with("libGL") || name.starts_with("libEGL") || name.starts_with("libLLVM") ||
            name.starts_with("libgallium") || name.find("_dri.so") != std::string::npos) {
            found.insert(name);
        }
    }
    return found;
}

// How many threads process `pid` runs now; 0 when it cannot be read.
inline int thread_count(const std::string& pid) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + pid + "/task", error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// Process `pid`'s resident memory now, in KiB; 0 when it cannot be read.
inline long resident_kib_of(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return 0;
}
