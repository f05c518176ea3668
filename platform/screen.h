#pragma once
// The screen: one fixed-size window showing a 32-bit framebuffer, served by a window thread.
//
// The screen is an Image. A window thread of the platform's own makes every window-system call:
// about every 10 ms it takes the screen lock, copies the lines marked changed to the window,
// clears the marks, takes in the window's key events and releases the lock; it presents outside
// the lock. Drawing on the screen happens between lock_screen and unlock_screen, or through
// put_image and draw_text, which lock by themselves when the screen is not locked.

#include <string>

struct ScreenInfo {
    int width = 0;
    int height = 0;
    int depth_bits = 0;
    int bytes_per_pixel = 0;
    int pitch = 0;
    int refresh_rate = 0;  // Hz, 0 when the window system does not say
    std::string driver_name;
};

// Opens a fixed-size window with a width × height client area of depth-bit pixels (32 is the one
// depth served), titled with the program's name, and starts its window thread. The screen's
// pixels start 0xFF000000. False, with no screen, when width or height ≤ 0, the depth is not 32,
// a screen is already open, or no window opens; screen_failure_reason says why.
bool open_screen(int width, int height, int depth);

// Why the last open_screen gave no screen, as one line of text; empty after a success.
std::string screen_failure_reason();

// All zero, with an empty driver name, while no screen is open.
ScreenInfo screen_info();

// Takes the screen lock for drawing; a second lock_screen by the holder does nothing.
void lock_screen();

// Marks screen lines first..last changed (−1: 0 and height − 1; clipped to the screen) and
// releases the lock. Called without the lock it only marks.
void unlock_screen(int first_line, int last_line);

// Brings the lines still marked to the window, closes it and stops the window thread.
// end_program calls it; nothing happens when no screen is open.
void close_screen();
