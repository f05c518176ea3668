#pragma once
// The frame the demo should show for given user-light settings and overlay texts, drawn with
// the same background file and the project's own Light and text drawing onto an image of its
// own. Tests compare it with what the demo really drew, and with what reached the window.
// It composes the frame apart from the demo's draw_frame on purpose, so that it checks it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/light.h"
#include "platform/image.h"

struct UserLightSettings {
    std::uint32_t colour = 0xFF0000;
    std::uint32_t intensity = 255;
    double falloff = 1.0;
    bool on = true;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The seven overlay texts for these settings and frame-rate figure.
std::array<std::string, 7> overlay_texts(const UserLightSettings& user, std::uint32_t fps);

class SceneModel {
public:
    // Needs an open screen (Lights do); loads "ow.bmp" from the working directory as the demo does.
    SceneModel();
    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    // The whole frame, 0xAARRGGBB row after row.
    std::vector<std::uint32_t> frame(const UserLightSettings& user, const std::array<std::string, 7>& overlay);

private:
    OwnedImage background_;
    OwnedImage canvas_;
    Light user_light_;
    Light fixed_light_;
};

// Positions where two frames differ, ignoring the frame-rate digits (they depend on timing):
// the first line's pixels right of "FPS:  ".
int differing_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool compare_fps_digits);
