/*
 * Gets the X display behind the window from SDL and returns Xlib's own string, which callers must
 * not free.
 */
#include "platform/sdl/x_resources.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

const char* x_resources_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return XResourceManagerString(info.info.x11.display);
}
