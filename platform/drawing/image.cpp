#include "platform/image.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/drawing/recorded_drawing.h"
#include "platform/drawing/screen_target.h"
#include "platform/drawing/stored_rows.h"

namespace {

constexpr std::size_t HEADER_BYTES = sizeof(Image);
// Blocks start 32 bytes before a 64-byte boundary, so the pixels after the header are aligned
// for the widest vector loads.
constexpr std::size_t BLOCK_ALIGNMENT = 64;
constexpr std::size_t LEAD_BYTES = BLOCK_ALIGNMENT - HEADER_BYTES;

std::uint64_t pitch_for(std::uint64_t width) { return (width * 4 + 15) / 16 * 16; }

// The header's reserved words: the first two hold where the image's transparent spans are kept
// (allocated at the first note, released with the image), the third whether they are noted. The
// flag is reached atomically, as the threads that share an image's rows all pass it (with the
// compilers' own atomics: the web build's C++ library has no std::atomic_ref).
bool spans_noted(const Image& image) { return __atomic_load_n(&image.reserved[2], __ATOMIC_RELAXED) != 0; }

void set_spans_noted(Image& image, bool noted) { __atomic_store_n(&image.reserved[2], noted ? 1u : 0u, __ATOMIC_RELAXED); }

RowSpan* span_store(const Image& image) {
    RowSpan* store = nullptr;
    static_assert(sizeof store <= 2 * sizeof image.reserved[0]);
    std::memcpy(&store, image.reserved, sizeof store);
    return store;
}

void set_span_store(Image& image, RowSpan* store) { std::memcpy(image.reserved, &store, sizeof store); }

// Aligned new, which every system's C++ runtime has (Windows' C runtime has no aligned_alloc).
void* allocate_aligned_block(std::size_t bytes) { return ::operator new(bytes, std::align_val_t{BLOCK_ALIGNMENT}, std::nothrow); }

void free_aligned_block(void* block) { ::operator delete(block, std::align_val_t{BLOCK_ALIGNMENT}); }

// The image's store of spans, made at the first use, with every entry empty.
RowSpan* made_span_store(Image& image) {
    if (RowSpan* kept = span_store(image)) return kept;
    const std::size_t bytes = (std::size_t{image.height} * sizeof(RowSpan) + BLOCK_ALIGNMENT - 1) / BLOCK_ALIGNMENT * BLOCK_ALIGNMENT;
    void* block = allocate_aligned_block(bytes);
    if (block == nullptr) return nullptr;
    auto* kept = new (block) RowSpan[image.height]{};
    set_span_store(image, kept);
    return kept;
}

bool spans_fit(const Image& image, const RowSpan* spans) {
    for (std::uint32_t row = 0; row < image.height; ++row) {
        if (spans[row].first > spans[row].end || spans[row].end > image.width) return false;
    }
    return true;
}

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
    if (RowSpan* kept = span_store(*image)) free_aligned_block(kept);
    image->type_tag = 0;  // a stale pointer then fails is_valid_image instead of drawing garbage
    free_aligned_block(reinterpret_cast<unsigned char*>(image) - LEAD_BYTES);
}

bool is_valid_image(const Image* image) {
    return image != nullptr && image->type_tag == IMAGE_TYPE_TAG && image->bytes_per_pixel == 4 &&
           image->width > 0 && image->height > 0 && image->pitch == pitch_for(image->width) &&
           static_cast<std::uint64_t>(image->pitch) * image->height <= MAX_IMAGE_BYTES;
}

std::uint32_t* image_row(Image* image, int row) {
    assert(is_valid_image(image));
    // A row that may be written no longer keeps its spans' promise. Read first, so that the
    // threads that share an image's rows only write the flag when it was set.
    if (spans_noted(*image)) set_spans_noted(*image, false);
    return const_cast<std::uint32_t*>(image_row(static_cast<const Image*>(image), row));
}

const std::uint32_t* image_row(const Image* image, int row) {
    // Pixels are reached through here, so drawing recorded on this thread runs before they are.
    run_recorded_drawing();
    assert(is_valid_image(image) && row >= 0 && static_cast<std::uint32_t>(row) < image->height);
    return stored_row(*image, row);
}

bool note_transparent_outside(Image* image, const RowSpan* spans) {
    if (!is_valid_image(image)) return false;
    set_spans_noted(*image, false);
    if (spans == nullptr) return true;
    if (!spans_fit(*image, spans)) return false;
    RowSpan* kept = made_span_store(*image);
    if (kept == nullptr) return false;
    if (kept != spans) std::copy(spans, spans + image->height, kept);
    set_spans_noted(*image, true);
    return true;
}

RowSpan* span_store_to_fill(Image* image) {
    if (!is_valid_image(image)) return nullptr;
    set_spans_noted(*image, false);
    return made_span_store(*image);
}

bool note_filled_spans(Image* image) {
    if (!is_valid_image(image)) return false;
    set_spans_noted(*image, false);
    // Not read back here: this thread would pull every entry from the writers' caches, and the
    // entries back out of them. A put clamps each span to the image, whatever the writer left.
    if (span_store(*image) == nullptr) return false;
    set_spans_noted(*image, true);
    return true;
}

const RowSpan* transparent_outside(const Image* image) {
    if (!is_valid_image(image) || !spans_noted(*image)) return nullptr;
    return span_store(*image);
}
