#pragma once
// Where an image's pixels lie: row after row behind its header, `pitch` bytes apart. For the few
// readers that must not go through image_row, which first runs the calling thread's recorded
// drawing: the recording itself, and the window thread copying the locked screen. Internal to
// the platform layer.

#include <cstddef>
#include <cstdint>

#include "platform/image.h"

inline const std::uint32_t* stored_row(const Image& image, int row) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(&image + 1) +
                                                  static_cast<std::size_t>(row) * image.pitch);
}
