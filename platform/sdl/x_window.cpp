/*
 * Packs every icon size into one array of longs and replaces the window's _NET_WM_ICON property
 * with it in one request on SDL's X connection.
 */
#include "platform/sdl/x_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "platform/sdl/window_icon.h"

bool set_x_window_icons(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    // Width, height, then the pixels, for each size; Xlib takes 32-bit items as longs.
    std::vector<unsigned long> items;
    const std::uint32_t* pixel = WINDOW_ICON_PIXELS;
    for (int i = 0; i < WINDOW_ICON_COUNT; ++i) {
        const auto side = static_cast<unsigned long>(WINDOW_ICON_SIZES[i]);
        items.push_back(side);
        items.push_back(side);
        // The pixel pointer runs on from size to size: a side of 16 would add 2 + 256 items and
        // leave it at the next size's first pixel.
        for (unsigned long at = 0; at < side * side; ++at) items.push_back(*pixel++);
    }
    Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    // Xlib buffers requests, so without this the icon could wait for later traffic.
    XFlush(display);
    return true;
}
