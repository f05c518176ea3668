#pragma once
// The key state: the held keys and the typed-key queue, which the window cycle feeds and the
// keyboard's operations (keyboard.h) read. Internal to the platform layer; every call is made
// with the screen lock held.

#include <cstdint>
#include <string>

struct KeyInput {
    enum class Kind {
        press,         // a key went down, or auto-repeat typed it again (repeat true)
        release,       // a key went up
        release_all,   // the window gained or lost activation
        close_button,  // the window's close button was pressed
    };
    Kind kind = Kind::press;
    int key_id = 0;       // the window system's own number for the physical key, 0–511
    int pc_scancode = 0;  // its PC set-1 scancode, 0 when it has none
    int character = -1;   // the code page 437 character it types, −1 for none
    bool repeat = false;
};

void keyboard_apply(const KeyInput& input);
// Forgets every held and queued key, as when a screen opens.
void keyboard_reset();

// Whether a key that gives PC code `scancode` (1–127) is held.
bool key_code_held(int scancode);

// Whether the program has yet to see the last press of PC code `scancode`: it has neither asked
// for the key (key_down) nor finished two passes (unlock_screen) since the press. A window side
// whose key events may come faster than its cycles (the page's) keeps the key's release until
// then, so that a tap is never lost between two of the program's looks.
bool key_press_unseen(int scancode);
// The program asked for the key.
void note_key_looked_at(int scancode);
// The program finished a pass.
void note_program_pass();
// How many PC codes are held.
int held_key_codes();
// How many typed keys wait in the queue.
int typed_key_count();
// Takes the oldest typed key into `key`; false when none waits.
bool take_typed_key(std::string& key);
