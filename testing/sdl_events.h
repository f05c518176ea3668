#pragma once
// Key and window events pushed into SDL's event queue, where the window thread reads them just
// as it reads a real window's events.

#include <SDL.h>

// The events as a real window's would come.
SDL_Event key_event(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false, Uint16 modifiers = KMOD_NONE);
SDL_Event window_event(SDL_WindowEventID event);
// Adds the event to SDL's queue; false when SDL refused it (a full queue, or SDL not running).
bool push_event(SDL_Event event);

// The same inside a test, failing it when SDL refuses the event.
void push_key(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat = false, Uint16 modifiers = KMOD_NONE);
void push_window_event(SDL_WindowEventID event);

// Waits until the window thread has taken in every event pushed so far.
void sync_with_window();

// Pushes the events and waits for the window thread to take them in.
void hold_key(SDL_Scancode scancode, SDL_Keycode keycode);
void release_key(SDL_Scancode scancode, SDL_Keycode keycode);
