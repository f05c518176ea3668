/*
 * Runs the demo from command line to exit. run_demo fixes the order: arguments, platform, window,
 * start_up, passes until Escape, then shut_down. One DemoState, local to run_demo, is handed by
 * reference to each of these steps after the window opens.
 */
#include "demo/demo.h"

#include "demo/background.h"
#include "demo/command_line.h"
#include "demo/controls.h"
#include "demo/overlay.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "platform/user_message.h"

namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;
constexpr int SCREEN_DEPTH = 32;
constexpr char BACKGROUND_FILE[] = "ow.bmp";

}  // namespace

void start_up(DemoState& state) {
    state.user_light.emplace();
    state.fixed_light.emplace();
    state.background.reset(create_image(SCREEN_WIDTH, SCREEN_HEIGHT));
    // Without the picture the background stays MASK_COLOUR: magenta behind the lights.
    load_background(BACKGROUND_FILE, state.background.get());
    // apply_controls refreshes these copies only while their keys are held, so they need starting
    // values here.
    state.shown_intensity = 255;
    state.shown_falloff = 1.0;
    // Enter advances the index before using it, so the first press picks entry 1, 0x00FF00.
    state.colour_index = 0;
    set_falloff(*state.user_light, 1.0);
    set_colour(*state.user_light, 0xFF0000);
    rebuild(*state.user_light);
    rebuild(*state.fixed_light);
    start_frame_rate(state);
}

void draw_frame(const DemoState& state) {
    // Goes first because it is a plain copy: drawn later, it would cover the lights and the
    // overlay.
    put_image(nullptr, 0, 0, state.background.get(), BlitMode::copy);
    draw(*state.fixed_light);
    draw(*state.user_light);
    draw_overlay(state);
}

void run_pass(DemoState& state) {
    // Stays ahead of the lock because it can block until Space or Enter is released.
    apply_controls(state);
    lock_screen();
    draw_frame(state);
    unlock_screen(-1, -1);
    count_frame(state);
}

void shut_down(DemoState& state) {
    destroy(*state.fixed_light);
    destroy(*state.user_light);
}

void run_demo(int argc, char** argv) {
    handle_command_line(argc, argv);
    start_program(argc, argv);
    if (!open_screen(SCREEN_WIDTH, SCREEN_HEIGHT, SCREEN_DEPTH)) {
        show_user_message(MessageStream::error, program_title() + ": cannot open the window: " + screen_failure_reason() + "\n");
        end_program(1);
    }
    DemoState state;
    start_up(state);
    // Escape is looked at after the pass, so at least one frame is drawn.
    do {
        run_pass(state);
    } while (key_down(keys::ESCAPE) == 0);

    shut_down(state);
    end_program(0);
}
