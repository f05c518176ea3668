#pragma once
// An image's whole memory block as bytes, for checks of what an operation may change in it.
// Header-only, so that the fuzzers use it without the test support library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image.h"

// The header, then every row including the pitch beyond the width.
inline std::vector<std::uint8_t> block_of(const Image* image) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(image);
    return {start, start + sizeof(Image) + std::size_t{image->pitch} * image->height};
}
