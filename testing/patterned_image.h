#pragma once
// Test pictures whose pixels all differ, with unlike alphas, some 0 and some 255, so that every
// case of a blend shows.

#include <cstdint>

#include "platform/image.h"

// A width × height image of such pixels, the same for the same seed.
OwnedImage patterned_image(int width, int height, std::uint32_t seed);
