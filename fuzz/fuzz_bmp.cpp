// Feeds arbitrary bytes to decode_bmp and checks what it may change in two images of different sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/image.h"
#include "testing/bmp_layout.h"
#include "testing/image_bytes.h"

namespace {

// The smallest file that can hold a pixel: both headers and one byte.
constexpr std::size_t SMALLEST_WITH_PIXELS = BMP_HEADERS_SIZE + 1;

// The magnitude of the signed size field at `at`; 0 when the file is too short for it.
std::int64_t claimed(const std::uint8_t* data, std::size_t size, std::size_t at) {
    const std::uint32_t word = read_u32(data, size, at);
    const std::int64_t value = word < 0x80000000u ? std::int64_t{word} : std::int64_t{word} - (std::int64_t{1} << 32);
    return value < 0 ? -value : value;
}

// Decodes into a width × height image; aborts on a change the loader must never make.
int decode_checked(const std::uint8_t* data, std::size_t size, int width, int height) {
    Image* image = allocate_image(width, height);
    const std::vector<std::uint8_t> before = block_of(image);
    const int code = decode_bmp({data, size}, image);
    const std::vector<std::uint8_t> after = block_of(image);
    if (code < BMP_DONE || code > BMP_BAD_FILE || code == BMP_NOT_OPENED) std::abort();
    if (std::memcmp(before.data(), after.data(), sizeof(Image)) != 0) std::abort();
    const bool never_written = code == BMP_UNSUPPORTED_DEPTH || size < SMALLEST_WITH_PIXELS || data[0] != 'B' || data[1] != 'M';
    if (never_written && before != after) std::abort();
    // Only the overlap with the width × height the header claims may change.
    const std::int64_t picture_width = claimed(data, size, BMP_WIDTH_AT);
    const std::int64_t picture_height = claimed(data, size, BMP_HEIGHT_AT);
    for (std::size_t at = sizeof(Image); at < after.size(); ++at) {
        const std::size_t x = (at - sizeof(Image)) % image->pitch / 4;
        const std::size_t y = (at - sizeof(Image)) / image->pitch;
        const bool inside = x < image->width && std::int64_t(x) < picture_width && std::int64_t(y) < picture_height;
        if (!inside && before[at] != after[at]) std::abort();
    }
    destroy_image(image);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The code does not depend on the image's size.
    const int code = decode_checked(data, size, 7, 5);
    if (code != decode_checked(data, size, 2, 12)) std::abort();
    // The reason comes with the same code: one line for every code but BMP_DONE, none for it.
    Image* image = allocate_image(3, 3);
    const BmpResult result = decode_bmp_with_reason({data, size}, image);
    destroy_image(image);
    if (result.code != code || result.reason.empty() != (code == BMP_DONE)) std::abort();
    if (result.reason.find('\n') != std::string::npos) std::abort();
    return 0;
}
