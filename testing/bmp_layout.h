#pragma once
// Where a BMP file keeps the fields that tests read or change directly, and a little-endian
// reader for them. Header-only, so that the fuzzers use it without the test support library.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr std::size_t BMP_INFO_HEADER_SIZE = 40;  // the smallest information header
// Both headers: where the pixels start when no colour table or masks follow.
inline constexpr std::size_t BMP_HEADERS_SIZE = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;

// Byte offsets of four-byte fields from the start of the file.
inline constexpr std::size_t BMP_FILE_SIZE_AT = 2;
inline constexpr std::size_t BMP_PIXEL_OFFSET_AT = 10;
inline constexpr std::size_t BMP_WIDTH_AT = 18;
inline constexpr std::size_t BMP_HEIGHT_AT = 22;

// The four bytes at `at`, little-endian; 0 when they are not all within `size`.
inline std::uint32_t read_u32(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
    if (size < 4 || at > size - 4) return 0;
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}
