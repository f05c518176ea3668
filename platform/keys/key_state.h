#pragma once
// The key state: the held keys and the typed-key queue, which the window cycle feeds and the
// keyboard's operations (keyboard.h) read. Internal to the platform layer; every call is made
// with the screen lock held.

#include <cstdint>
#include <functional>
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
// them all. The window cycle holds events by take_inputs_for_one_cycle's rule.
void keyboard_hold(const KeyInput& input);
// Forgets every held and queued key, as when a screen opens.
void keyboard_reset();

// Whether a key that gives PC code `scancode` (1–127) is held.
bool key_code_held(int scancode);

// Whether the program has yet to see the last press of PC code `scancode`: it has neither asked
// for the key (key_down) nor finished two passes (unlock_screen) since the press.
bool key_press_unseen(int scancode);

// The rule by which every window cycle applies its side's key events, so that a tap however
// short is one press on every side, however loaded the machine: takes from `inputs`, oldest
// first, the events that one cycle applies, and leaves the rest in `inputs` for a later cycle.
// A key's release waits while the program has not looked at its press: when the press is among
// these same events, or `press_unseen` says so of the key's PC code (key_press_unseen, in the
// cycle). Every later event of that key waits with it; other keys' events go on. So a key held
// for less than a cycle, or for less than the program's pass, is still held when the program
// looks, and each press of a row of quick taps is one press. A change of activation applies at
// once, with everything before it.
std::vector<KeyInput> take_inputs_for_one_cycle(std::vector<KeyInput>& inputs, const std::function<bool(int pc_code)>& press_unseen);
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
