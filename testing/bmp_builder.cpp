#include "testing/bmp_builder.h"

#include <cstddef>

#include "testing/bmp_layout.h"

namespace {

void add_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void add_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    add_u16(out, value & 0xFFFF);
    add_u16(out, value >> 16);
}

}  // namespace

void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> build_bmp(const BmpFields& fields) {
    const bool masks_in_header = fields.header_size >= 108;
    const std::uint32_t headers =
        14 + fields.header_size + (masks_in_header ? 0 : static_cast<std::uint32_t>(fields.masks.size() * 4));
    const std::uint32_t palette_end = headers + static_cast<std::uint32_t>(fields.palette.size() * 4);
    const std::uint32_t pixel_offset = fields.pixel_offset.value_or(palette_end);

    std::vector<std::uint8_t> out;
    // File header.
    out.push_back('B');                // signature
    out.push_back('M');
    add_u32(out, fields.file_size);    // file size, patched below when 0
    add_u32(out, 0);                   // reserved
    add_u32(out, pixel_offset);        // where the pixel rows start
    // Information header.
    add_u32(out, fields.header_size);  // size of this header
    add_u32(out, static_cast<std::uint32_t>(fields.width));   // width in pixels
    add_u32(out, static_cast<std::uint32_t>(fields.height));  // height; negative for top-down rows
    add_u16(out, fields.planes);       // colour planes
    add_u16(out, fields.bits);         // bits per pixel
    add_u32(out, fields.compression);  // compression
    add_u32(out, 0);                   // size of the pixel data, may be 0 without compression
    add_u32(out, 2835);                // horizontal pixels per metre
    add_u32(out, 2835);                // vertical pixels per metre
    add_u32(out, fields.colours_used); // colour table entries, 0 for all 2^bits
    add_u32(out, 0);                   // important colours
    // Bit-field masks, in the V4 and V5 header or after the 40-byte one; the other V4 and V5
    // extras (colour space, gamma, intent, profile) are left zero.
    for (std::size_t i = 0; i < fields.masks.size() && (!masks_in_header || i < 4); ++i) add_u32(out, fields.masks[i]);
    while (out.size() < headers && fields.header_size >= 40) out.push_back(0);
    // Colour table.
    for (std::uint32_t entry : fields.palette) add_u32(out, entry);
    // Gap up to the pixel offset, if any.
    while (out.size() < pixel_offset && pixel_offset - out.size() < (1u << 20)) out.push_back(0);
    out.insert(out.end(), fields.pixels.begin(), fields.pixels.end());
    if (fields.file_size == 0) put_u32(out, BMP_FILE_SIZE_AT, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint8_t> pack_rows(int bits, const std::vector<std::vector<std::uint32_t>>& rows, std::uint8_t pad) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        const std::size_t start = out.size();
        if (bits == 24 || bits == 32) {
            for (std::uint32_t value : row) {
                const int bytes = bits / 8;
                for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
            }
        } else {
            const std::size_t per_byte = static_cast<std::size_t>(8 / bits);
            const std::uint32_t mask = (1u << bits) - 1;
            for (std::size_t x = 0; x < row.size(); x += per_byte) {
                std::uint32_t byte = 0;
                for (std::size_t i = 0; i < per_byte; ++i) {
                    const std::uint32_t value = x + i < row.size() ? row[x + i] & mask : mask;
                    byte = byte << bits | value;
                }
                out.push_back(static_cast<std::uint8_t>(byte));
            }
        }
        while ((out.size() - start) % 4 != 0) out.push_back(pad);
    }
    return out;
}
