#pragma once
// The keyboard's contract as tests/key_contract.txt writes it, one case a paragraph: read from
// its text into cases of steps, and run, step by step, through a window side's driver (KeySide),
// which gives each step with that side's real input and looks at that side's window. The file's
// header says what each step means; the parser holds a line to it and names the line it cannot
// read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a case runs: the built demo, or the key probe (tests/key_probe.cpp), which opens the
// window and answers on its standard output what is held and what was typed.
enum class KeyProgram { demo, probe };

struct KeyStep {
    enum class Kind {
        down,     // press `key` and keep it held
        up,       // release `key`
        tap,      // press and release `key` back to back
        type,     // tap each of `keys` in turn
        waiting,  // wait until the demo waits for a key's release
        away,     // the window loses activation
        back,     // the window is made active again
        close,    // the window's close button
        shows,    // the frame below the overlay shows `colour`'s user light at home, or none
        ends,     // the program ends with exit code `code`
        held,     // (probe) PC code `code` is held (`held_yes`) or not
        typed,    // (probe) the typed keys are `typed`, oldest first
    };
    Kind kind = Kind::down;
    int line = 0;
    std::vector<std::string> keys;        // down, up, tap: one X keysym name; type: one a letter
    std::optional<std::uint32_t> colour;  // shows: 0xRRGGBB, or none for "away"
    int code = 0;                         // ends: the exit code; held: the PC code
    bool held_yes = false;                // held
    std::vector<std::string> typed;       // typed: each key's bytes in lower-case hex
};

struct KeyCase {
    std::string name;
    int line = 0;  // of its "case" line
    KeyProgram program = KeyProgram::demo;
    std::vector<KeyStep> steps;

    bool uses(KeyStep::Kind kind) const;
};

struct KeyContract {
    std::vector<KeyCase> cases;
    std::string error;  // "line N: why", when a line could not be read; the cases are then empty
};

// The cases of the contract's text. A blank line or one that starts with '#' is no step; every
// case needs a name, a program line before its steps and at least one step, and no two cases
// share a name.
KeyContract parse_key_contract(std::string_view text);
// The same of a file; the error names the file when it cannot be read.
KeyContract read_key_contract(const std::string& path);

// The colour a name of the light's colours stands for ("red", "green", …).
std::optional<std::uint32_t> light_colour_named(std::string_view name);

// One window side's driver for one case at a time. Each call returns false, or an empty
// optional, when it could not do what it says; report() then says what the side saw.
class KeySide {
public:
    virtual ~KeySide() = default;

    // Starts `program` afresh and waits until its window shows its first frame.
    virtual bool start(KeyProgram program) = 0;
    virtual bool press(const std::string& key) = 0;
    virtual bool release(const std::string& key) = 0;
    // Press and release back to back, each key of `keys` in turn.
    virtual bool tap(const std::vector<std::string>& keys) = 0;
    virtual bool take_activation_away() = 0;
    virtual bool give_activation_back() = 0;
    // Whether the window has a close button; the cases that use it are skipped where it has none.
    virtual bool has_close_button() const { return true; }
    virtual bool press_close_button() = 0;
    // Waits until the demo waits for a key's release: its overlay stays still for a while.
    virtual bool wait_until_waiting() = 0;
    // Waits until the frame below the overlay shows the user light of `colour` at its start, or
    // none: how many pixels differed at the last look, −1 when the window could not be seen.
    virtual int wait_until_shows(std::optional<std::uint32_t> colour) = 0;
    // The program's exit code once it has ended, −1 when it did not within `limit`.
    virtual int wait_for_exit(std::chrono::seconds limit) = 0;
    // (probe) Sends one command line and gives the line it answers; none when it gave none.
    virtual std::optional<std::string> ask(const std::string& command) = 0;
    // Ends the program when it still runs: the demo with Escape held (its exit code), the probe
    // by any means (0).
    virtual int end() = 0;
    // For failure messages: the program's state and the side's windows.
    virtual std::string report() = 0;
};

// Runs `key_case` through `side` as a gtest case: starts its program, gives each step, fails
// naming the step's line where one does not hold, and ends the program.
void run_key_case(const KeyCase& key_case, KeySide& side);
