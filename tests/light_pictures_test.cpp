#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "demo/extended_distance.h"
#include "demo/light.h"
#include "platform/screen.h"
#include "testing/light_pictures.h"

namespace {

std::vector<std::string> fixture_lines() {
    std::ifstream file(LIGHTDEMO_SOURCE_DIR "/tests/fixtures/light_pictures.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

#if LDBL_MANT_DIG == 64
std::int64_t x87_distance(std::int64_t s, double falloff) {
    return llrintl(sqrtl(static_cast<long double>(s)) * static_cast<long double>(falloff));
}
#endif

// The integer form of nearest(√s × f) that other targets use must be the 80-bit one exactly:
// over every s a 1024 × 1024 picture reaches, for every falloff whose pictures are kept, and over
// wide random s and falloffs, signs, subnormals and overflow.
TEST(ExtendedDistance, EqualsTheEightyBitComputation) {
#if LDBL_MANT_DIG != 64
    GTEST_SKIP() << "long double is not the 80-bit type here";
#else
    std::vector<double> falloffs;
    for (const LightPictureSetting& setting : light_picture_settings()) falloffs.push_back(setting.falloff);
    constexpr std::int64_t FARTHEST = 512 * 512 * 2;
    for (const double falloff : falloffs) {
        int differing = 0;
        for (std::int64_t s = 0; s <= FARTHEST; ++s) differing += extended_distance(s, falloff) != x87_distance(s, falloff);
        EXPECT_EQ(differing, 0) << "falloff " << falloff;
    }
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> any_falloff(0.1, 6.0);
    int differing = 0;
    for (int i = 0; i < 2'000'000; ++i) {
        const double falloff = any_falloff(random);
        const auto s = static_cast<std::int64_t>(random() >> (i % 2 == 0 ? 2 : 40));
        differing += extended_distance(s, falloff) != x87_distance(s, falloff);
    }
    EXPECT_EQ(differing, 0) << "random s and falloffs";
    // Near halves, where rounding to 113 bits instead of 64 does change some distances.
    differing = 0;
    visit_near_half_distances([&](std::int64_t s, double falloff) { differing += extended_distance(s, falloff) != x87_distance(s, falloff); });
    EXPECT_EQ(differing, 0) << "distances near halves";
    for (const double falloff : {-0.5, -0.0, 0.0, 4.9e-324, 1e-310, 1e300, 3.0e9}) {
        for (const std::int64_t s : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{524288}, (std::int64_t{1} << 62) - 1}) {
            EXPECT_EQ(extended_distance(s, falloff), x87_distance(s, falloff)) << "s " << s << ", falloff " << falloff;
        }
    }
#endif
    EXPECT_EQ(extended_distance(-1, 1.0), -1);
    EXPECT_EQ(extended_distance(4, NAN), std::numeric_limits<std::int64_t>::min());
}

// The pictures and near-half distances kept for the other builds are this build's, for the
// plain and the fast rebuild.
TEST(LightPictures, EqualTheKeptDigests) {
    // A Light needs an open screen; the dummy video driver gives one without a display.
    ASSERT_TRUE(open_screen(800, 600, 32)) << screen_failure_reason();
    std::vector<std::string> kept = fixture_lines();
    ASSERT_EQ(kept.size(), light_picture_settings().size() + 1);
    EXPECT_EQ(kept.back(), near_half_distance_line());
    kept.pop_back();
    EXPECT_EQ(light_picture_lines(false), kept);
    EXPECT_EQ(light_picture_lines(true), kept);
    close_screen();
}

}  // namespace
