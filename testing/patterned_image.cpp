/*
 * Fills an image row by row from one 32-bit state that wraps on overflow.
 */
#include "testing/patterned_image.h"

OwnedImage patterned_image(int width, int height, std::uint32_t seed) {
    OwnedImage image(allocate_image(width, height));
    std::uint32_t state = seed * 2654435761u + 1;
    for (int row = 0; row < height; ++row) {
        std::uint32_t* pixels = image_row(image.get(), row);
        for (int column = 0; column < width; ++column) {
            state = state * 1664525u + 1013904223u;
            std::uint32_t pixel = state ^ (state >> 13);
            // A state divisible by both 5 and 7, such as 35, ends with alpha 255, because the
            // second test runs last.
            if (state % 5 == 0) pixel &= 0x00FFFFFF;
            if (state % 7 == 0) pixel |= 0xFF000000;
            pixels[column] = pixel;
        }
    }
    return image;
}
