#include "platform/image.h"

#include <cassert>
#include <cstdlib>
#include <new>

#include "platform/drawing/recorded_drawing.h"
#include "platform/drawing/screen_target.h"

namespace {

constexpr std::size_t HEADER_BYTES = sizeof(Image);
// Blocks start 32 bytes before a 64-byte boundary, so the pixels after the header are aligned
// for the widest vector loads.
constexpr std::size_t BLOCK_ALIGNMENT = 64;
constexpr std::size_t LEAD_BYTES = BLOCK_ALIGNMENT - HEADER_BYTES;

std::uint64_t pitch_for(std::uint64_t width) { return (width * 4 + 15) / 16 * 16; }

// Aligned new, which every system's C++ runtime has (Windows' C runtime has no aligned_alloc).
void* allocate_aligned_block(std::size_t bytes) { return ::operator new(bytes, std::align_val_t{BLOCK_ALIGNMENT}, std::nothrow); }

void free_aligned_block(void* block) { ::operator delete(block, std::align_val_t{BLOCK_ALIGNMENT}); }

}  // namespace

Image* allocate_image(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::uint64_t pitch = pitch_for(static_cast<std::uint64_t>(width));
    const std::uint64_t pixel_bytes = pitch * static_cast<std::uint64_t>(height);
    if (pixel_bytes > MAX_IMAGE_BYTES) return nullptr;

    const std::size_t block_bytes = LEAD_BYTES + HEADER_BYTES + static_cast<std::size_t>(pixel_bytes);
    void* block = allocate_aligned_block((block_bytes + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT * BLOCK_ALIGNMENT);
    if (block == nullptr) return nullptr;

    auto* image = new (static_cast<unsigned char*>(block) + LEAD_BYTES) Image{};
    image->type_tag = IMAGE_TYPE_TAG;
    image->bytes_per_pixel = 4;
    image->width = static_cast<std::uint32_t>(width);
    image->height = static_cast<std::uint32_t>(height);
    image->pitch = static_cast<std::uint32_t>(pitch);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image + 1);
    const std::size_t words = static_cast<std::size_t>(pixel_bytes / 4);
    for (std::size_t i = 0; i < words; ++i) pixels[i] = MASK_COLOUR;
    return image;
}

Image* create_image(int width, int height) {
    if (!screen_is_open()) return nullptr;
    return allocate_image(width, height);
}

void destroy_image(Image* image) {
    if (image == nullptr) return;
    // A put recorded on the locked screen may still read it.
    run_recorded_drawing();
    image->type_tag = 0;  // a stale pointer then fails is_valid_image instead of drawing garbage
    free_aligned_block(reinterpret_cast<unsigned char*>(image) - LEAD_BYTES);
}

bool is_valid_image(const Image* image) {
    return image != nullptr && image->type_tag == IMAGE_TYPE_TAG && image->bytes_per_pixel == 4 &&
           image->width > 0 && image->height > 0 && image->pitch == pitch_for(image->width) &&
           static_cast<std::uint64_t>(image->pitch) * image->height <= MAX_IMAGE_BYTES;
}

std::uint32_t* image_row(Image* image, int row) {
    // Pixels are reached through here, so drawing recorded on this thread runs before they are.
    run_recorded_drawing();
    assert(is_valid_image(image) && row >= 0 && static_cast<std::uint32_t>(row) < image->height);
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(image + 1) +
                                            static_cast<std::size_t>(row) * image->pitch);
}

const std::uint32_t* image_row(const Image* image, int row) {
    return image_row(const_cast<Image*>(image), row);
}
