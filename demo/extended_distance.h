#pragma once
// nearest(√s × f) as the desktop's 80-bit long double computes it, with integers only.
//
// The Light's alpha depends on d = nearest(√s × f) with every intermediate held to a 64-bit
// significand: √s rounded to 64 bits, the product with the falloff rounded to 64 bits, then the
// nearest integer, halves to even, every rounding to nearest with ties to even. Where long
// double is not the 80-bit type (WebAssembly's is IEEE quad, ARM's may be plain double), this
// gives the same d bit for bit, so the pictures equal the desktop's.

#include <cstdint>

// The value llrintl(sqrtl(s) × f) takes on x86-64 for 0 ≤ s < 2^62 and every double f:
// INT64_MIN, the processor's "integer indefinite", when the product is not a number, infinite
// or too large for 64 bits; −1 for a negative s.
std::int64_t extended_distance(std::int64_t squared_distance, double falloff);
