#pragma once
// Loading uncompressed Windows BMP pictures into images.
//
// Read: signature BM; information headers of 40, 108 or 124 bytes without compression; 1, 4, 8,
// 24 or 32 bits per pixel; colour tables of up to 256 entries; rows bottom-up (a positive height)
// or top-down (a negative height), each padded to 4 bytes.
// The overlap of picture and image (the smaller width × the smaller height) is written at the
// image's top-left, the picture's top row on the image's top row; the image's header and other
// pixels stay. Pixels become 0xFFRRGGBB; 32-bit pixels are copied unchanged.

#include <cstdint>
#include <span>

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
