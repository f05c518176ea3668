#pragma once
// The X server's resource string for a window, where X desktops keep their scale (Xft.dpi).
// A file of its own, as Xlib names a type Screen, which the platform's screen is. Internal to
// the SDL side.

struct SDL_Window;

// The resources of the X server `window` is on, as they were when SDL connected to it; null on
// another video driver, or when the server has none.
const char* x_resources_of(SDL_Window* window);
