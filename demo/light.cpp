/*
 * Keeps a Light's stored settings and its prebuilt picture in step: a setter that accepts a new
 * colour, intensity or falloff stores it first, then calls rebuild, which reads the stored fields.
 * Position and the on flag are read only by draw, so changing them needs no rebuild. The
 * constructor computes no pixels, and a setter given the current value returns early, leaving the
 * picture uncomputed.
 */
#include "demo/light.h"

#include "platform/screen.h"

namespace {

bool is_ready(const Light& light) { return light.is_ready == FLAG_ON; }

}  // namespace

long double needed_side(std::uint32_t intensity, double falloff) {
    // The starting values give (255 + 1) / 0.5 × 2 = 1024, exactly the limit, which passes because
    // the setters compare with >.
    return (static_cast<long double>(intensity) + 1.0L) / static_cast<long double>(falloff) * 2.0L;
}

Light::Light() {
    colour = 0xFFFFFF;
    intensity = 255;
    falloff = 0.5;
    image.reset(create_image(LIGHT_SIDE, LIGHT_SIDE));
    x = 0;
    y = 0;
    const ScreenInfo screen = screen_info();
    view_width = screen.width;
    view_height = screen.height;
    is_on = FLAG_ON;
    // A Light without a picture has nothing to build or draw, so it never becomes ready.
    is_ready = image != nullptr ? FLAG_ON : FLAG_OFF;
}

// Falloff and position keep their old values, hidden by the getters once is_ready is off.
void destroy(Light& light) {
    light.colour = 0;
    light.intensity = 0;
    light.image.reset();
    light.is_on = FLAG_OFF;
    light.is_ready = FLAG_OFF;
}

void draw(const Light& light) {
    if (!is_ready(light) || light.is_on == 0) return;
    // Coarse on purpose: a position on a bound passes though nothing shows; put_image clips.
    const std::int64_t image_width = light.image->width;
    const std::int64_t image_height = light.image->height;
    if (light.x <= light.view_width && light.y <= light.view_height && light.x >= -image_width &&
        light.y >= -image_height) {
        put_image(nullptr, light.x, light.y, light.image.get(), BlitMode::alpha);
    }
}

void turn_on(Light& light) {
    if (is_ready(light)) light.is_on = FLAG_ON;
}

void turn_off(Light& light) {
    if (is_ready(light)) light.is_on = FLAG_OFF;
}

void toggle(Light& light) {
    // The complement is taken as an int, and the cast keeps its low byte: 255 becomes 0, and 0
    // becomes 255.
    if (is_ready(light)) light.is_on = static_cast<std::uint8_t>(~light.is_on);
}

void set_colour(Light& light, std::uint32_t colour) {
    if (!is_ready(light)) return;
    colour &= 0xFFFFFF;
    if (colour == light.colour) return;
    light.colour = colour;
    rebuild(light);
}

void set_intensity(Light& light, std::uint32_t intensity) {
    if (!is_ready(light)) return;
    // Only an increase can be refused: at falloff 0.5, raising 255 to 256 needs 1028.
    if (needed_side(intensity, light.falloff) > LIGHT_SIDE_LIMIT && intensity > light.intensity) return;
    if (intensity == light.intensity) return;
    light.intensity = intensity;
    rebuild(light);
}

void set_falloff(Light& light, double falloff) {
    if (!is_ready(light)) return;
    // Negated so that NaN, which fails both comparisons, is refused too.
    if (!(falloff > 0.1 && falloff < 6.0)) return;
    if (needed_side(light.intensity, falloff) > LIGHT_SIDE_LIMIT && falloff < light.falloff) return;
    if (falloff == light.falloff) return;
    light.falloff = falloff;
    rebuild(light);
}

void set_x(Light& light, std::int32_t x) {
    if (is_ready(light)) light.x = x;
}

void set_y(Light& light, std::int32_t y) {
    if (is_ready(light)) light.y = y;
}

// A 0 may also be a real setting, so it does not prove the Light unready.
std::uint32_t get_colour(const Light& light) { return is_ready(light) ? light.colour : 0; }
std::uint32_t get_intensity(const Light& light) { return is_ready(light) ? light.intensity : 0; }
double get_falloff(const Light& light) { return is_ready(light) ? light.falloff : 0.0; }
std::int32_t get_x(const Light& light) { return is_ready(light) ? light.x : 0; }
std::int32_t get_y(const Light& light) { return is_ready(light) ? light.y : 0; }
