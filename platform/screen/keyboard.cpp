#include "platform/keyboard.h"

#include <string>

#include "platform/drawing/screen_target.h"
#include "platform/keys/key_state.h"

// The key state is read under the screen lock, which the window cycle feeds it under.

int key_down(int scancode) {
    if (scancode < 0 || scancode > 127) return 0;
    ScreenLockScope locked;
    if (!locked.screen_open()) return 0;
    note_key_looked_at(scancode);
    return key_code_held(scancode) ? -1 : 0;
}

Text read_key() {
    ScreenLockScope locked;
    std::string key;
    if (!locked.screen_open()) return Text();
    note_typed_keys_read();
    if (!take_typed_key(key)) return Text();
    return Text::owning(std::move(key));
}
