#pragma once
// The frame the demo should show for given user-light settings and overlay texts, worked out
// pixel by pixel from the rules alone: the background file's pixels, each light's picture from
// the exact rule of its alpha (light_rule.h) blended over them by the reference blend
// (reference_blend.h), and the overlay's glyphs set from the font's table. It uses none of the
// platform's drawing (no put_image, draw_text or Light), so that it checks that drawing, and the
// demo's draw_frame, instead of restating them. Tests compare it with what the demo really drew,
// and with what reached the window.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <map>
#include <tuple>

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
    // Loads "ow.bmp" from the working directory as the demo does.
    SceneModel();
    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    // The whole frame, 0xAARRGGBB row after row.
    std::vector<std::uint32_t> frame(const UserLightSettings& user, const std::array<std::string, 7>& overlay);

private:
    // A light's alpha at each squared distance from its picture's centre, worked out as needed
    // (−1 until then): a picture's pixels share a few hundred thousand distances.
    std::vector<int>& alphas_of(std::uint32_t intensity, double falloff);
    void blend_light(std::vector<std::uint32_t>& frame, std::uint32_t colour, std::uint32_t intensity, double falloff, std::int32_t x,
                     std::int32_t y);

    std::vector<std::uint32_t> background_;
    std::map<std::tuple<std::uint32_t, double>, std::vector<int>> alphas_;
};

// Positions where two frames differ, ignoring the frame-rate digits (they depend on timing):
// the first line's pixels right of "FPS:  ".
int differing_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, bool compare_fps_digits);
