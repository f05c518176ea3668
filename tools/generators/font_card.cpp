// Shows every glyph of the built-in font on a test card until Escape is held.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/font.h"
#include "platform/keyboard.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "tools/generators/font_card.h"

namespace {

// Draws the card once, hex labels first and then the 256 glyphs, all between locking and unlocking
// the screen, then polls the keyboard every 10 ms without drawing again.
void draw_label(int x, int y, const std::string& label) {
    draw_text(nullptr, x, y, Text::owning(label));
}

}  // namespace

int main(int argc, char** argv) {
    start_program(argc, argv);
    if (!open_screen(CARD_WIDTH, CARD_HEIGHT, 32)) {
        std::fprintf(stderr, "%s: cannot open the window: %s\n", program_title().c_str(), screen_failure_reason().c_str());
        end_program(1);
    }
    lock_screen();
    draw_label(CARD_GRID_X, 12, "Code page 437, 8 x 8 - Esc ends");
    const char* hex = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        draw_label(card_glyph_x(i), CARD_GRID_Y - 14, std::string(1, hex[i]));
        // Code i * 16 starts row i, so i = 10 puts "A_" at y = 40 + 10 * 16 = 200.
        draw_label(CARD_GRID_X - 24, card_glyph_y(i * 16), std::string(1, hex[i]) + "_");
    }
    // Building the string by count keeps code 0 as a one-character label, where a C string would
    // be empty.
    for (int c = 0; c < 256; ++c) draw_label(card_glyph_x(c), card_glyph_y(c), std::string(1, static_cast<char>(c)));
    unlock_screen(-1, -1);

    while (key_down(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    end_program(0);
}
