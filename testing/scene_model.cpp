/*
 * Builds the expected frame in plain vectors of pixels. The constructor reads the background once;
 * each call of frame copies it, blends the fixed light and then the user's light over the copy,
 * and sets the overlay text on top. Alphas are cached per intensity and falloff across calls, so
 * later frames with the same light skip that work. differing_pixels then counts where two such
 * frames disagree.
 */
#include "testing/scene_model.h"

#include <cstring>

#include "demo/light_rule.h"
#include "platform/bmp.h"
#include "platform/text/font_glyphs.h"
#include "testing/demo_run.h"
#include "testing/reference_blend.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;
// A light's picture, as the Light's constructor makes it.
constexpr std::int64_t LIGHT_PICTURE_SIDE = 1024;

}  // namespace

// The first text must keep its six characters before the figure: differing_pixels skips the digits
// by that width.
std::array<std::string, 7> overlay_texts(const UserLightSettings& user, std::uint32_t fps) {
    return {
        "FPS:  " + std::to_string(fps),
        "Intensity:  " + std::to_string(user.intensity),
        "Fadeoff Value:  " + std::string(real_to_text(user.falloff).bytes()),
        "Position:  (" + std::to_string(user.x) + ", " + std::to_string(user.y) + ")",
        "Arrow keys to move light around, PGUP/PGDOWN to change intensity,",
        "a/z to change the falloff value, SPACE to turn the light on or off,",
        "ENTER to change colour",
    };
}

SceneModel::SceneModel() {
    // The file's pixels as the demo's background holds them: magenta where the file has none.
    const OwnedImage background(allocate_image(WIDTH, HEIGHT));
    load_bmp(literal_text("ow.bmp", 6), background.get());
    background_ = pixels_of(*background);
}

std::vector<int>& SceneModel::alphas_of(std::uint32_t intensity, double falloff) {
    std::vector<int>& alphas = alphas_[{intensity, falloff}];
    // The farthest pixel is the corner at column 0, row 0, at squared distance 512² + 512² =
    // 524288, so the table needs 524289 entries. A new key starts as an empty vector and is filled
    // here once.
    if (alphas.empty()) alphas.assign(2 * (LIGHT_PICTURE_SIDE / 2) * (LIGHT_PICTURE_SIDE / 2) + 1, -1);
    return alphas;
}

// Blends one light's square picture over the frame with its top left corner at (x, y), which may
// lie outside the screen: the parts beyond the edges are skipped. The top byte of colour must be
// 0, as the alpha is merged into it with an OR.
void SceneModel::blend_light(std::vector<std::uint32_t>& frame, std::uint32_t colour, std::uint32_t intensity, double falloff,
                             std::int32_t x, std::int32_t y) {
    std::vector<int>& alphas = alphas_of(intensity, falloff);
    constexpr std::int64_t CENTRE = LIGHT_PICTURE_SIDE / 2;
    for (std::int64_t row = 0; row < LIGHT_PICTURE_SIDE; ++row) {
        // The sum is taken in 64 bits, so a position near the limits of 32 bits cannot overflow.
        const std::int64_t screen_y = y + row;
        if (screen_y < 0 || screen_y >= HEIGHT) continue;
        for (std::int64_t column = 0; column < LIGHT_PICTURE_SIDE; ++column) {
            const std::int64_t screen_x = x + column;
            if (screen_x < 0 || screen_x >= WIDTH) continue;
            const std::int64_t squared = (column - CENTRE) * (column - CENTRE) + (row - CENTRE) * (row - CENTRE);
            int& alpha = alphas[static_cast<std::size_t>(squared)];
            // Zero is a real alpha, so only a negative entry means not yet worked out.
            if (alpha < 0) alpha = static_cast<int>(light_alpha(intensity, falloff, squared));
            // With alpha 0 the rule leaves every channel as it is.
            if (alpha == 0) continue;
            std::uint32_t& pixel = frame[static_cast<std::size_t>(screen_y * WIDTH + screen_x)];
            pixel = reference_blend(pixel, static_cast<std::uint32_t>(alpha) << 24 | colour);
        }
    }
}

std::vector<std::uint32_t> SceneModel::frame(const UserLightSettings& user, const std::array<std::string, 7>& overlay) {
    std::vector<std::uint32_t> frame = background_;
    // The fixed light: white, intensity 255, falloff 0.5, at (0, 0); then the user's.
    blend_light(frame, 0xFFFFFF, 255, 0.5, 0, 0);
    // Each blend rounds down from the pixel it finds, so the order of the two lights can change
    // the result.
    if (user.on) blend_light(frame, user.colour, user.intensity, user.falloff, user.x, user.y);
    // Each byte an 8 × 8 cell from the line's left edge; bit 7 of a glyph row is its leftmost pixel.
    const int line_y[] = {0, 10, 20, 30, 50, 60, 70};
    for (std::size_t line = 0; line < overlay.size(); ++line) {
        const std::string& text = overlay[line];
        for (std::size_t cell = 0; cell < text.size(); ++cell) {
            const auto* glyph = FONT_GLYPHS[static_cast<unsigned char>(text[cell])];
            for (int row = 0; row < 8; ++row) {
                for (int bit = 0; bit < 8; ++bit) {
                    const std::size_t x = 8 * cell + static_cast<std::size_t>(bit);
                    // Text past the right edge is dropped: 100 cells of 8 pixels fill the 800
                    // columns.
                    if (x < static_cast<std::size_t>(WIDTH) && (glyph[row] & (0x80 >> bit)) != 0) {
                        frame[static_cast<std::size_t>(line_y[line] + row) * WIDTH + x] = 0xFFFFFFFF;
                    }
                }
            }
        }
    }
    return frame;
}

int differing_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool compare_fps_digits) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Both frames are taken to be WIDTH pixels wide. Index 1650 is column 50 of row 2, inside
        // the digits' area, and is skipped unless compare_fps_digits is set.
        const std::size_t x = i % WIDTH;
        const std::size_t y = i / WIDTH;
        if (!compare_fps_digits && y < 8 && x >= 6 * 8) continue;
        differing += a[i] != b[i];
    }
    return differing;
}
