#pragma once
// The screen as drawing and the keyboard's operations reach it: declared here, below the screen,
// and kept by the screen (screen/screen_lock.cpp), so that drawing needs nothing of the screen's
// own. Internal to the platform layer.

#include "platform/image.h"

// Holds the screen lock for its scope unless the calling thread holds it already; does nothing
// while no screen is open. Key state and drawing on the screen are reached only inside one.
class ScreenLockScope {
public:
    ScreenLockScope();
    ~ScreenLockScope();
    ScreenLockScope(const ScreenLockScope&) = delete;
    ScreenLockScope& operator=(const ScreenLockScope&) = delete;

    bool screen_open() const { return open_; }
    // False when the calling thread held the lock before the scope began.
    bool took_lock() const { return took_lock_; }

private:
    bool open_ = false;
    bool took_lock_ = false;
};

// Whether a screen is open.
bool screen_is_open();
// Whether a screen is open.
bool screen_is_open();
// The screen's image, null while none is open; inside a ScreenLockScope only.
Image* locked_screen_image();
// Marks screen rows first..last (within the screen) changed; inside a ScreenLockScope only.
void mark_locked_screen_lines(int first, int last);
