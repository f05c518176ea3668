#pragma once
// Images in memory and the blits between them.
//
// An image is one block of memory: the 32-byte header below, then its rows top to bottom, row r
// at byte 32 + r × pitch. Pixels are 32-bit 0xAARRGGBB words. A null target means the screen.

#include <cstdint>
#include <memory>

struct Image {
    std::uint32_t type_tag;         // IMAGE_TYPE_TAG for every image made here
    std::uint32_t bytes_per_pixel;  // 4
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch;  // bytes from one row to the next: width × 4 rounded up to 16
    std::uint32_t reserved[3];  // the image module's own (its transparent spans' bookkeeping)
};
static_assert(sizeof(Image) == 32);

inline constexpr std::uint32_t IMAGE_TYPE_TAG = 7;
// The colour of every pixel of a new image.
inline constexpr std::uint32_t MASK_COLOUR = 0xFFFF00FF;
// Larger images are refused, so every size product below fits comfortably in 64 bits.
inline constexpr std::uint64_t MAX_IMAGE_BYTES = std::uint64_t{1} << 30;

enum class BlitMode {
    copy,   // replace every covered pixel, alpha included
    alpha,  // blend red, green and blue towards the source by the source pixel's alpha byte
};

// A new image in the screen's format with every pixel up to the pitch MASK_COLOUR; null when no
// screen is open, width or height ≤ 0, or the image would exceed MAX_IMAGE_BYTES.
// The caller owns it and releases it with destroy_image.
Image* create_image(int width, int height);

// The same without needing a screen: what create_image, the screen itself and tests build on.
Image* allocate_image(int width, int height);

// Releases an image of create_image or allocate_image; null is ignored.
void destroy_image(Image* image);

// Owns an image and releases it with destroy_image.
struct ImageRelease {
    void operator()(Image* image) const { destroy_image(image); }
};
using OwnedImage = std::unique_ptr<Image, ImageRelease>;

// True when the header is one this module made: tag, depth and pitch as promised.
bool is_valid_image(const Image* image);

// Row `row` of a valid image (0 ≤ row < height); checked in debug builds.
std::uint32_t* image_row(Image* image, int row);
const std::uint32_t* image_row(const Image* image, int row);

// The columns first..end − 1 of one image row; first == end for none.
struct RowSpan {
    std::uint16_t first;
    std::uint16_t end;
};

// Notes that in each row r of `image`, every pixel outside columns spans[r].first..end − 1 has
// alpha 0 (`spans` holds one entry a row, each within the width): an alpha put of the image then
// reads and blends only those columns, which leaves the same pixels as a put of every column.
// Whoever wrote the pixels notes it; any write through image_row forgets it, and so does a note
// of null spans. False, with nothing noted, for an invalid image or span or when memory runs out.
bool note_transparent_outside(Image* image, const RowSpan* spans);
// The spans noted for `image`, one a row; null while none are.
const RowSpan* transparent_outside(const Image* image);
// For a writer that sets each row's span on the thread that writes the row, with no copy through
// one thread: the image's own store of spans, one entry a row, 64-byte aligned so that 16 rows'
// entries share a cache line. It holds the spans last noted, if any ever were (else zeros), and
// taking it forgets the note, as a write does. Null for an invalid image or when memory runs out.
RowSpan* span_store_to_fill(Image* image);
// Notes the store's entries as note_transparent_outside notes its spans, without reading them
// back: the writer keeps each within the width. False for an invalid image or one whose store was
// never taken.
bool note_filled_spans(Image* image);

// Puts the whole `source` with its top-left at (x, y) on `target` (null: the screen), clipped
// to the target. x and y round to the nearest integer, halves away from zero; a position that is
// not a number, infinite or far outside puts nothing. In alpha mode each of red, green and blue
// becomes d + ⌊(s − d) × a / 256⌋ and the target's alpha byte stays.
// Drawing on the screen marks the lines it covers and takes the screen lock when not locked.
// Returns false when nothing could be drawn for a bad argument: no target, no screen, a source
// that is not an image, or a mode outside BlitMode.
// A put onto the screen that the caller has locked may be carried out as late as the unlock, and
// reads its source then: until the unlock, the source must not be written through a row pointer
// taken before the put, nor changed or destroyed by another thread. Every platform call on the
// drawing thread sees the put done first. Debug builds check the rule at the unlock and stop the
// program with a message when it was broken.
bool put_image(Image* target, double x, double y, const Image* source, BlitMode mode);
