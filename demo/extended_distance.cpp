#include "demo/extended_distance.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::int64_t INDEFINITE = std::numeric_limits<std::int64_t>::min();

int bit_length(u128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

// ⌊√n⌋ for 2^126 ≤ n < 2^128, with the remainder n − r² in `remainder`. A double's square root
// is within a few thousand of the answer; one correction step from the remainder and a last
// exact check bring it there.
std::uint64_t integer_sqrt(u128 n, u128& remainder) {
    constexpr double TWO_TO_64 = 18446744073709551616.0;
    const double estimate = std::sqrt(static_cast<double>(n));
    std::uint64_t root = estimate >= TWO_TO_64 ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(estimate);
    const u128 square = u128{root} * root;
    const double difference = square <= n ? static_cast<double>(n - square) : -static_cast<double>(square - n);
    const double step = std::floor(difference / (2.0 * static_cast<double>(root)));
    root = static_cast<double>(root) + step >= TWO_TO_64 ? std::numeric_limits<std::uint64_t>::max()
                                                          : root + static_cast<std::uint64_t>(static_cast<std::int64_t>(step));
    while (u128{root} * root > n) --root;
    while (root != std::numeric_limits<std::uint64_t>::max() && u128{root + 1} * (root + 1) <= n) ++root;
    remainder = n - u128{root} * root;
    return root;
}

// A positive number significand × 2^exponent with a 64-bit significand (top bit set).
struct Extended {
    std::uint64_t significand;
    int exponent;
};

// √s rounded to 64 bits, s > 0. With n = s × 4^k in [2^126, 2^128), r = ⌊√n⌋ lies in
// [2^63, 2^64) and √s = √n × 2^−k. √n can never be r + ½ exactly (n would not be an integer),
// so it rounds up exactly when n − r² > r.
Extended rounded_sqrt(std::uint64_t s) {
    const int k = (128 - bit_length(s)) / 2;
    const u128 n = u128{s} << (2 * k);
    u128 remainder = 0;
    std::uint64_t root = integer_sqrt(n, remainder);
    int exponent = -k;
    if (remainder > root) {
        if (root == std::numeric_limits<std::uint64_t>::max()) {
            root = std::uint64_t{1} << 63;
            ++exponent;
        } else {
            ++root;
        }
    }
    return {root, exponent};
}

// value × 2^exponent rounded to a 64-bit significand, ties to even; value > 0.
Extended round_to_64_bits(u128 value, int exponent) {
    const int length = bit_length(value);
    if (length <= 64) {
        const int shift = 64 - length;
        return {static_cast<std::uint64_t>(value << shift), exponent - shift};
    }
    const int shift = length - 64;
    auto kept = static_cast<std::uint64_t>(value >> shift);
    const u128 dropped = value & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (dropped > half || (dropped == half && (kept & 1) != 0)) {
        if (kept == std::numeric_limits<std::uint64_t>::max()) return {std::uint64_t{1} << 63, exponent + shift + 1};
        ++kept;
    }
    return {kept, exponent + shift};
}

// The nearest integer to a positive extended value, halves to even; INDEFINITE past int64.
std::int64_t nearest_integer(Extended value) {
    if (value.exponent >= 0) {
        // The significand's top bit is set, so any left shift leaves the int64 range.
        if (value.exponent > 0) return INDEFINITE;
        return value.significand > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? INDEFINITE
                   : static_cast<std::int64_t>(value.significand);
    }
    const int shift = -value.exponent;
    if (shift > 64) return 0;  // below 2^63 × 2^−65, a quarter
    const u128 wide = value.significand;
    const auto whole = static_cast<std::uint64_t>(wide >> shift);
    const u128 fraction = wide & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    const bool up = fraction > half || (fraction == half && (whole & 1) != 0);
    const u128 result = u128{whole} + (up ? 1 : 0);
    if (result > static_cast<u128>(std::numeric_limits<std::int64_t>::max())) return INDEFINITE;
    return static_cast<std::int64_t>(result);
}

}  // namespace

std::int64_t extended_distance(std::int64_t squared_distance, double falloff) {
    if (squared_distance < 0) return -1;
    if (!std::isfinite(falloff)) return INDEFINITE;
    if (squared_distance == 0 || falloff == 0.0) return 0;

    // falloff = ±F × 2^g with F a 53-bit integer; subnormals have a smaller F and need no care.
    int g = 0;
    const double fraction = std::frexp(std::fabs(falloff), &g);  // in [0.5, 1)
    const auto falloff_bits = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    g -= 53;

    const Extended root = rounded_sqrt(static_cast<std::uint64_t>(squared_distance));
    // The product of a 64-bit and a 53-bit integer is exact in 128 bits.
    const Extended product = round_to_64_bits(u128{root.significand} * falloff_bits, root.exponent + g);
    const std::int64_t magnitude = nearest_integer(product);
    if (magnitude == INDEFINITE) return INDEFINITE;
    return falloff < 0 ? -magnitude : magnitude;
}
