/*
 * Builds SDL events by hand and queues them for the window thread. The push functions check that
 * SDL took the event, and hold_key and release_key also wait for the window's cycles, so a test
 * can look at the key's effect straight afterwards.
 */
#include "testing/sdl_events.h"

#include <gtest/gtest.h>

#include "platform/test_hooks.h"

SDL_Event key_event(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat, Uint16 modifiers) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    return event;
}

SDL_Event window_event(SDL_WindowEventID window_event) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(window_event);
    return event;
}

// SDL_PushEvent returns 0 for an event that a filter dropped and a negative number on an error, so
// only 1 counts as queued.
bool push_event(SDL_Event event) { return SDL_PushEvent(&event) == 1; }

void push_key(SDL_Scancode scancode, SDL_Keycode keycode, bool down, bool repeat, Uint16 modifiers) {
    // A failed ASSERT returns from this helper alone; the caller runs on.
    ASSERT_TRUE(push_event(key_event(scancode, keycode, down, repeat, modifiers))) << SDL_GetError();
}

void push_window_event(SDL_WindowEventID event) { ASSERT_TRUE(push_event(window_event(event))) << SDL_GetError(); }

void sync_with_window() { ASSERT_TRUE(wait_for_window_cycles(2)); }

void hold_key(SDL_Scancode scancode, SDL_Keycode keycode) {
    push_key(scancode, keycode, true);
    sync_with_window();
}

void release_key(SDL_Scancode scancode, SDL_Keycode keycode) {
    push_key(scancode, keycode, false);
    sync_with_window();
}
