#pragma once
// The exact rule of a Light's picture: the alpha of every pixel, computed one pixel at a time in
// extended precision. The setters' fast rebuild (light_rebuild.h) must reproduce it bit for bit,
// and tests and benchmarks measure it against this.

#include <cstdint>

struct Light;

// The nearest integer to a real, an exact half going to the even neighbour.
std::int64_t nearest(long double value);
// nearest(√s × falloff) with s = squared_distance, in extended precision (64-bit significand)
// on every target, whatever its long double is.
std::int64_t light_distance(std::int64_t squared_distance, double falloff);
// The alpha of a pixel at squared distance `squared_distance` from the centre, computed in
// extended precision one pixel at a time: what every faster rebuild must reproduce exactly.
std::uint32_t light_alpha(std::uint32_t intensity, double falloff, std::int64_t squared_distance);
// Rebuilds the picture of a ready Light one pixel at a time with light_alpha; the measure of
// correctness.
void rebuild_per_pixel(Light& light);
