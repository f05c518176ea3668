#pragma once
// Builds BMP files byte by byte for the loader's tests and fuzz seeds, including files whose
// fields lie: every field is written exactly as given, nothing is derived unless left unset.

#include <cstdint>
#include <optional>
#include <vector>

struct BmpFields {
    std::uint32_t file_size = 0;  // 0: the real size of the built file
    std::optional<std::uint32_t> pixel_offset;  // unset: right after the colour table
    std::uint32_t header_size = 40;             // 40, 108 and 124 get zeroed extra fields
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows stored top-down
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    // Bit-field masks, red, green, blue and alpha: in the header's mask fields when it has them
    // (108 and 124 bytes, at most four), else as many words as given right after the header.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette;  // 0xXXRRGGBB words, stored B G R X
    std::vector<std::uint8_t> pixels;    // the pixel data as stored, see pack_rows
};

std::vector<std::uint8_t> build_bmp(const BmpFields& fields);

// Pixel data for `rows` in file order, each padded to 4 bytes with `pad` bytes. Values are
// palette indices for 1, 4 and 8 bits, 0xRRGGBB for 24 bits and whole words for 32 bits; the
// unused low bits of a row's last palette byte are set, so a decoder reading them shows.
std::vector<std::uint8_t> pack_rows(int bits, const std::vector<std::vector<std::uint32_t>>& rows,
                                    std::uint8_t pad = 0xA5);

// Overwrites four bytes at `at` with `value`, little-endian: a field made to lie after building.
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
