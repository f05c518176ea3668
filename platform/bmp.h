#pragma once
// Loading Windows BMP pictures into images.
//
// Read: signature BM; information headers of 40, 108 or 124 bytes; 1, 4, 8, 24 or 32 bits per
// pixel without compression; 32 bits per pixel with bit fields (compression 3) whose red, green
// and blue masks, and alpha mask if any, are each one whole byte of the pixel, no two the same
// byte (after a 40-byte header three masks follow it, and a fourth for alpha when the pixel
// offset leaves room for it before the colour table); colour tables of up to 256 entries;
// rows bottom-up (a positive height) or top-down (a negative height), each padded to 4 bytes.
// The overlap of picture and image (the smaller width × the smaller height) is written at the
// image's top-left, the picture's top row on the image's top row; the image's header and other
// pixels stay. Pixels become 0xFFRRGGBB; 32-bit pixels are copied unchanged, and 32-bit bit-field
// pixels become 0xAARRGGBB from their masks' bytes, alpha from the byte the colour masks leave
// free when there is no alpha mask, so the standard masks read exactly as the uncompressed form.

#include <cstdint>
#include <span>
#include <string>

#include "platform/image.h"
#include "platform/text.h"

inline constexpr int BMP_DONE = 0;
inline constexpr int BMP_UNSUPPORTED_DEPTH = 1;  // 15 or 16 bits per pixel
inline constexpr int BMP_NOT_OPENED = 2;         // the file could not be opened, or no image
inline constexpr int BMP_BAD_FILE = 3;  // not such a BMP (image untouched), or cut short (rows read stay)

// Files larger than this are not read.
inline constexpr std::uint64_t MAX_BMP_FILE_BYTES = std::uint64_t{1} << 30;

// Reads the file `file_name` (relative names from the working directory) into `image`.
int load_bmp(Text file_name, Image* image);

// The same from the bytes of a whole file.
int decode_bmp(std::span<const std::uint8_t> file, Image* image);

// A load's code with the reason for it.
struct BmpResult {
    int code = BMP_DONE;
    // One short line on why the code is not BMP_DONE ("no such file", "the file ends inside row
    // 170 of 600"); empty for BMP_DONE.
    std::string reason;
    // Image rows that got picture pixels: all the overlap's for BMP_DONE, those of the complete
    // rows for a file cut short, 0 otherwise.
    std::uint64_t rows_written = 0;
};

// load_bmp and decode_bmp with their reasons; the codes and the images' pixels are the same.
BmpResult load_bmp_with_reason(Text file_name, Image* image);
BmpResult decode_bmp_with_reason(std::span<const std::uint8_t> file, Image* image);
