#pragma once
// The key state: the held keys and the typed-key queue, which the window cycle feeds and the
// keyboard's operations (keyboard.h) read. Internal to the platform layer; every call is made
// with the screen lock held.

#include <cstdint>
#include <string>
#include <vector>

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

// The typed part alone: a press queues what it types, the close button its key. The window cycle
// types every event as it arrives, so that typed keys keep their order.
void keyboard_type(const KeyInput& input);
// The held part alone: a press or release changes the held keys, a change of activation releases
// them all. The window cycle holds events by apply_inputs_for_one_cycle's rule.
void keyboard_hold(const KeyInput& input);
// Forgets every held and queued key, as when a screen opens.
void keyboard_reset();

// Whether a key that gives PC code `scancode` (1–127) is held.
bool key_code_held(int scancode);

// Whether the program has yet to see the last press of PC code `scancode`: it has neither asked
// for the key (key_down) nor finished two passes (unlock_screen) since the press.
bool key_press_unseen(int scancode);

// Whether the program waits for the release of a key: it asked for the key, found it held, and
// then read the typed keys, which it does only while it waits (wait_for_release drops them).
// The wait ends when it asks for a key and finds it up, asks for another key, or ends a pass.
bool program_waits_for_release();

// The rule by which every window cycle applies its side's key events, the one rule of every side:
// applies from `inputs`, oldest first, those that one cycle applies, and leaves the rest in
// `inputs` for a later cycle. Typing is not its concern: each event is typed as it arrives.
// - In ordinary passes a release waits while the program has not seen its key's press
//   (key_press_unseen), so that a tap however short, on a machine however loaded, is still held
//   when the program looks: one press. Every later event of that key waits with it; other keys'
//   events go on.
// - A key pressed while the program waits for a release is released as soon as it comes up: the
//   program acts on no key while it waits, and a tap there must not act once the wait is over.
//   Presses from before the wait keep their release waiting as in ordinary passes.
// - A key pressed during the wait and still held when it ends is from then on an ordinary held
//   key whose press the program has not seen: the passes after the wait act on it at least once.
// - The release that ends the wait is applied alone: that key's next press waits for the next
//   cycle, so the program sees the key up before it is held again.
// - A change of activation applies at once, with everything before it.
void apply_inputs_for_one_cycle(std::vector<KeyInput>& inputs);
// The program asked for the key.
void note_key_looked_at(int scancode);
// The program read the typed keys.
void note_typed_keys_read();
// The program finished a pass.
void note_program_pass();
// Takes the oldest typed key into `key`; false when none waits.
bool take_typed_key(std::string& key);
