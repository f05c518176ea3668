#pragma once
// A soft, circular point light: a square picture of one colour whose alpha falls off linearly
// with the distance from its centre, put over the screen with alpha blending.
//
// The picture is rebuilt only when a setting really changes; draw puts the prebuilt picture.
// Open a 32-bit screen before constructing a Light, and rebuild (directly or through a setter
// that changes a value) before the first draw. Every operation but construction and
// destruction does nothing unless the Light is ready; getters then give 0.
//
// destroy ends a Light's use while the object lives on: it releases the picture and leaves the
// Light not ready, so afterwards the getters give 0, draw puts nothing and the setters change
// nothing. The C++ destructor releases only what destroy has not.

#include <cstdint>

// The exact rule the picture follows comes with the Light, for those who check its pictures.
#include "demo/light_rule.h"
#include "platform/image.h"

// A Light's flags are bytes of all ones or all zeros, so that toggle is one bitwise complement and
// any other byte (a Light never constructed, or overwritten) reads as not ready.
inline constexpr std::uint8_t FLAG_ON = 255;
inline constexpr std::uint8_t FLAG_OFF = 0;
// The picture's side; no accepted setting needs a larger one.
inline constexpr double LIGHT_SIDE_LIMIT = 1024.0;
inline constexpr int LIGHT_SIDE = static_cast<int>(LIGHT_SIDE_LIMIT);

struct Light {
    std::uint32_t colour = 0;  // 0x00RRGGBB
    std::uint32_t intensity = 0;  // alpha at the centre before the cap at 255
    double falloff = 0.0;  // alpha lost per pixel of distance from the centre
    std::uint8_t is_on = FLAG_OFF;
    std::uint8_t is_ready = FLAG_OFF;  // FLAG_ON once constructed with a picture
    OwnedImage image;  // LIGHT_SIDE × LIGHT_SIDE; null once destroyed
    std::int32_t x = 0;  // column of the picture's left edge on the screen
    std::int32_t y = 0;  // row of the picture's top edge on the screen
    std::int32_t view_width = 0;  // the screen's size when the Light was constructed
    std::int32_t view_height = 0;

    // White, intensity 255, falloff 0.5, on, at (0, 0), with a 1024 × 1024 picture not yet
    // computed. Without a picture (no screen, no memory) the Light is not ready.
    Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;
};

// Releases the picture and leaves the Light not ready, with colour, intensity and the on flag 0.
// It tests nothing first, so destroying again changes nothing more.
void destroy(Light& light);

// Recomputes every pixel of the picture from colour, intensity and falloff.
void rebuild(Light& light);
// Puts the picture on the screen at (x, y) when on and possibly visible.
void draw(const Light& light);

void turn_on(Light& light);
void turn_off(Light& light);
void toggle(Light& light);

// Keeps the low 24 bits; rebuilds when they differ from the colour.
void set_colour(Light& light, std::uint32_t colour);
// Refused when it would make the glow outgrow the picture; rebuilds on a change.
void set_intensity(Light& light, std::uint32_t intensity);
// Refused outside 0.1 < falloff < 6.0 (not a number included) and when it would make the glow
// outgrow the picture; rebuilds on a change.
void set_falloff(Light& light, double falloff);
void set_x(Light& light, std::int32_t x);
void set_y(Light& light, std::int32_t y);

std::uint32_t get_colour(const Light& light);
std::uint32_t get_intensity(const Light& light);
double get_falloff(const Light& light);
std::int32_t get_x(const Light& light);
std::int32_t get_y(const Light& light);

// The side of the square that holds the whole glow: (intensity + 1) / falloff × 2.
long double needed_side(std::uint32_t intensity, double falloff);
