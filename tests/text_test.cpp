/*
 * Pins the exact characters that integers and reals turn into, and how text values join, compare
 * and wrap literals. Results pass through a helper that copies a text's bytes into a std::string,
 * so a failure prints both strings. Reals are tried on both sides of the switch between plain and
 * exponent notation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/text.h"

namespace {

std::string str(const Text& text) { return std::string(text.bytes()); }

// Subtracts step by step so that rounding error builds up as in a running program: three steps
// give 0.7000000000000001, while the literal 0.7 would hide the last digit.
double minus_tenths(int times) {
    double value = 1.0;
    for (int i = 0; i < times; ++i) value -= 0.1;
    return value;
}

TEST(NumberText, IntegersInDecimalWithSignOnlyWhenNegative) {
    EXPECT_EQ(str(int_to_text(0)), "0");
    EXPECT_EQ(str(int_to_text(-10)), "-10");
    // The minimum has no positive int32 counterpart, so a conversion that negates first in 32 bits
    // would overflow here.
    EXPECT_EQ(str(int_to_text(std::numeric_limits<std::int32_t>::min())), "-2147483648");
    EXPECT_EQ(str(int_to_text(std::numeric_limits<std::int32_t>::max())), "2147483647");
    EXPECT_EQ(str(uint_to_text(0)), "0");
    // This is 2^32 − 5; read as signed it would come out as -5.
    EXPECT_EQ(str(uint_to_text(4294967291u)), "4294967291");
}

TEST(NumberText, RealsInSixteenSignificantDigitsWithoutTrailingZeros) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {1.1, "1.1"},
        {1.0 + 0.1, "1.1"},
        {minus_tenths(1), "0.9"},
        {minus_tenths(3), "0.7000000000000001"},
        {minus_tenths(5), "0.5000000000000001"},
        {0.1, "0.1"},
        {-0.25, "-0.25"},
        {6.0, "6"},
        {1234567.125, "1234567.125"},
        {9999999999999998.0, "9999999999999998"},
        {123456789.123456789, "123456789.1234568"},
        {99999999999999.9954, "100000000000000"},  // rounding carries into a new digit
    };
    for (const auto& row : cases) EXPECT_EQ(str(real_to_text(row.value)), row.text) << row.text;
}

TEST(NumberText, RealsOutsideFixedRangeUseAnExponent) {
    EXPECT_EQ(str(real_to_text(1e16)), "1e+16");
    // Just below 0.1, which the fixed cases above still print as "0.1".
    EXPECT_EQ(str(real_to_text(0.09999999999999999)), "9.999999999999999e-02");
    EXPECT_EQ(str(real_to_text(-1.5e-7)), "-1.5e-07");
    EXPECT_EQ(str(real_to_text(std::numeric_limits<double>::infinity())), "inf");
    EXPECT_EQ(str(real_to_text(-std::numeric_limits<double>::infinity())), "-inf");
    EXPECT_EQ(str(real_to_text(std::numeric_limits<double>::quiet_NaN())), "nan");
    EXPECT_EQ(str(real_to_text(std::numeric_limits<double>::denorm_min())), "4.940656458412465e-324");
}

TEST(TextValues, ConcatenateCompareAndWrapLiterals) {
    static const char chars[] = "Position:  (";
    const Text literal = literal_text(chars, 12);
    EXPECT_EQ(literal.bytes().data(), chars) << "a literal is wrapped, not copied";
    EXPECT_EQ(str(concat_text(literal_text(chars, 12), int_to_text(-10))), "Position:  (-10");
    EXPECT_EQ(compare_text(concat_text(literal_text("ab", 2), literal_text("c", 1)), literal_text("abc", 3)), 0);
    EXPECT_NE(compare_text(literal_text("abc", 3), literal_text("abd", 3)), 0);
    // The length of 3 takes in the NUL, so a comparison that stopped at the first NUL would
    // wrongly find these equal.
    EXPECT_NE(compare_text(literal_text("ab", 2), literal_text("ab\0", 3)), 0);
    EXPECT_EQ(compare_text(Text(), literal_text(nullptr, 5)), 0) << "a null literal is empty";
    // The explicit count keeps the bytes after the NUL; the joined size is then 3 + 3 = 6.
    const std::string with_nul("a\0b", 3);
    EXPECT_EQ(concat_text(Text::owning(with_nul), Text::owning(with_nul)).size(), 6u);
}

}  // namespace
