// A soak of the real demo, headless: a seeded pseudo-random script of key holds and taps over
// every control, activation changes, close-button events and floods of typed keys, ended by
// Escape. It fails on a wrong exit code, on resident memory growing by more than 1 MiB after
// the first seconds, and (in a sanitizer build) on any sanitizer report.
//
// soak [--seconds N] [--seed S] [--no-memory-check]

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "platform/test_hooks.h"
#include "testing/demo_run.h"
#include "testing/resident_memory.h"
#include "testing/sdl_events.h"

namespace {

struct Key {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
};

// Every control of the demo, twins and other keys too; never Escape, which ends the run.
constexpr Key KEYS[] = {
    {SDL_SCANCODE_LEFT, SDLK_LEFT},       {SDL_SCANCODE_RIGHT, SDLK_RIGHT},   {SDL_SCANCODE_UP, SDLK_UP},
    {SDL_SCANCODE_DOWN, SDLK_DOWN},       {SDL_SCANCODE_SPACE, SDLK_SPACE},   {SDL_SCANCODE_HOME, SDLK_HOME},
    {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP},   {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN}, {SDL_SCANCODE_A, SDLK_a},
    {SDL_SCANCODE_Z, SDLK_z},             {SDL_SCANCODE_RETURN, SDLK_RETURN}, {SDL_SCANCODE_KP_4, SDLK_KP_4},
    {SDL_SCANCODE_KP_8, SDLK_KP_8},       {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}, {SDL_SCANCODE_Q, SDLK_q},
    {SDL_SCANCODE_F5, SDLK_F5},
};

// A flood can fill SDL's queue; the events it refuses are part of the script's chances.
void push_key(Key key, bool down, bool repeat = false) { push_event(key_event(key.scancode, key.keycode, down, repeat)); }

void push_window(SDL_WindowEventID id) { push_event(window_event(id)); }

// One of the script's chances, picked at random.
template <typename Pick>
void play_a_chance(const Pick& pick) {
    const Key key = KEYS[pick(static_cast<int>(std::size(KEYS)))];
    switch (pick(8)) {
    case 0:
    case 1:  // a hold of up to a third of a second, with auto-repeat
        push_key(key, true);
        for (int repeats = pick(4); repeats > 0; --repeats) {
            wait_for_window_cycles(1 + pick(8));
            push_key(key, true, true);
        }
        wait_for_window_cycles(1 + pick(20));
        push_key(key, false);
        break;
    case 2:  // a tap shorter than the window's cycle
        push_key(key, true);
        push_key(key, false);
        break;
    case 3:  // two keys at once
        push_key(key, true);
        push_key(KEYS[pick(static_cast<int>(std::size(KEYS)))], true);
        wait_for_window_cycles(1 + pick(10));
        for (const Key& any : KEYS) push_key(any, false);
        break;
    case 4:  // activation lost and gained while a key is held
        push_key(key, true);
        push_window(pick(2) == 0 ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED);
        wait_for_window_cycles(1 + pick(5));
        push_key(key, false);
        break;
    case 5:
        push_window(SDL_WINDOWEVENT_CLOSE);
        break;
    case 6:  // a flood of typed keys, far more than the queue keeps
        for (int i = 0; i < 200; ++i) push_key(KEYS[14], true, i > 0);
        push_key(KEYS[14], false);
        break;
    default:
        break;
    }
}

struct SoakOptions {
    int seconds = 60;
    unsigned seed = 1;
    bool check_memory = true;
};

// False on a flag it does not know, with the usage said.
bool read_options(int argc, char** argv, SoakOptions& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) options.seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--no-memory-check") == 0) options.check_memory = false;
        else {
            std::fprintf(stderr, "usage: soak [--seconds N] [--seed S] [--no-memory-check]\n");
            return false;
        }
    }
    return true;
}

struct ResidentMemory {
    long early = 0;  // KiB, after the first seconds
    long late = 0;   // KiB, at the end
};

// The script, on a thread of its own while the demo runs: chances until the time is up, then
// every key released and Escape.
void run_script(const SoakOptions& options, ResidentMemory& resident) {
    std::mt19937 random(options.seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(options.seconds);
    const auto early = start + std::chrono::seconds(std::min(options.seconds / 4, 10));
    bool measured_early = false;
    while (std::chrono::steady_clock::now() < end) {
        if (!measured_early && std::chrono::steady_clock::now() >= early) {
            resident.early = resident_kib();
            measured_early = true;
        }
        play_a_chance(pick);
        wait_for_window_cycles(1 + pick(3));
    }
    for (const Key& any : KEYS) push_key(any, false);
    resident.late = resident_kib();
    push_key({SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, true);
}

}  // namespace

int main(int argc, char** argv) {
    SoakOptions options;
    if (!read_options(argc, argv, options)) return 2;
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    std::atomic<bool> open{false};
    std::atomic<long> passes{0};
    ResidentMemory resident;
    std::thread script;

    DemoRun demo;
    // The script soaks SDL's own event path too: floods that fill its queue, activation changes.
    demo.on_test_side = false;
    demo.after_open = [&] {
        open = true;
        script = std::thread([&] { run_script(options, resident); });
    };
    demo.after_pass = [&](int, const Image&) { ++passes; };

    const int code = demo.run();
    if (script.joinable()) script.join();

    std::printf("soak: %d s, seed %u, %ld passes, exit code %d, resident %ld KiB after the first seconds, %ld KiB at "
                "the end\n",
                options.seconds, options.seed, passes.load(), code, resident.early, resident.late);
    bool ok = open && code == 0 && passes > 0;
    if (options.check_memory && resident.late - resident.early > 1024) {
        std::printf("soak: resident memory grew by %ld KiB\n", resident.late - resident.early);
        ok = false;
    }
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}
