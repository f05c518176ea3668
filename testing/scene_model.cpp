#include "testing/scene_model.h"

#include <cstring>

#include "platform/bmp.h"
#include "platform/font.h"
#include "testing/demo_run.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

}  // namespace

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

SceneModel::SceneModel() : background_(allocate_image(WIDTH, HEIGHT)), canvas_(allocate_image(WIDTH, HEIGHT)) {
    load_bmp(literal_text("ow.bmp", 6), background_.get());
    rebuild(fixed_light_);
    fixed_light_.target = canvas_.get();
    user_light_.target = canvas_.get();
}

std::vector<std::uint32_t> SceneModel::frame(const UserLightSettings& user, const std::array<std::string, 7>& overlay) {
    // Settings are made directly, so that a value the demo's setters accepted step by step is
    // taken here in one go.
    if (user_light_.colour != user.colour || user_light_.intensity != user.intensity || user_light_.falloff != user.falloff) {
        user_light_.colour = user.colour;
        user_light_.intensity = user.intensity;
        user_light_.falloff = user.falloff;
        rebuild(user_light_);
    }
    user_light_.x = user.x;
    user_light_.y = user.y;
    user_light_.is_on = user.on ? FLAG_ON : FLAG_OFF;

    put_image(canvas_.get(), 0, 0, background_.get(), BlitMode::copy);
    draw(fixed_light_);
    draw(user_light_);
    const double line_y[] = {0, 10, 20, 30, 50, 60, 70};
    for (int line = 0; line < 7; ++line) draw_text(canvas_.get(), 0, line_y[line], Text::owning(overlay[line]));
    return pixels_of(*canvas_);
}

int differing_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool compare_fps_digits) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::size_t x = i % WIDTH;
        const std::size_t y = i / WIDTH;
        if (!compare_fps_digits && y < 8 && x >= 6 * 8) continue;
        differing += a[i] != b[i];
    }
    return differing;
}
