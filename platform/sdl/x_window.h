#pragma once
// What the SDL side sets on its window through X directly, where SDL 2 offers less. Internal to
// the SDL side.

struct SDL_Window;

// Sets the window's icon at every size the build drew (_NET_WM_ICON holds them all, where SDL
// sets one); false on another video driver, where SDL's own icon call is left to serve.
bool set_x_window_icons(SDL_Window* window);
