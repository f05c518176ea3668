// What every kernel falls back on for the pixels it cannot be sure of: the exact rule, and the
// exact rounding on whole roots. A file of its own, so that the kernels and the rebuild that
// chooses them both call it and neither calls the other back.

#include <algorithm>
#include <cmath>

#include "demo/light_rebuild.h"
#include "demo/light_rule.h"

std::uint8_t exact_alpha(const AlphaRule& rule, std::int32_t dy, std::int32_t dx) {
    const std::int64_t squared = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
    return static_cast<std::uint8_t>(light_alpha(rule.intensity, rule.falloff, squared));
}

namespace {

// Where s is a square, as everywhere on the centre's row, √s is a whole number below 2^11 and
// √s × falloff, 11 significant bits by 53, is exact in the extended arithmetic of light_alpha;
// at falloff 0.5 every odd root is then an exact tie. The rounding is found here from the exact
// product, as the sum of two doubles got without a fused multiply (Veltkamp's split and Knuth's
// two-sum), which every processor does exactly. Only for rules with uses_fast_kernels true.
class WholeRootAlpha {
public:
    explicit WholeRootAlpha(const AlphaRule& rule) : intensity_(rule.intensity) {
        const double split = 134217729.0 * rule.falloff;  // (2^27 + 1) × falloff
        high_ = split - (split - rule.falloff);
        low_ = rule.falloff - high_;
    }

    std::uint8_t operator()(std::int32_t root) const {
        const double column = root;
        const double high_part = column * high_;  // both exact: at most 11 + 27 significant bits
        const double low_part = column * low_;
        const double product = high_part + low_part;
        const double high_share = product - low_part;
        const double error = (high_part - high_share) + (low_part - (product - high_share));  // product + error is exact
        // 0 ≤ product < 2^51, so adding 2^52 rounds it to a whole number, a tie to the even side,
        // as nearbyint does, without a call into the library.
        constexpr double WHOLE = 0x1p52;
        const double rounded = (product + WHOLE) - WHOLE;
        const double away = product - rounded;
        double distance = rounded;
        // Only at a half can the error move the rounding: past the half, or back from it.
        if (std::fabs(away) == 0.5 && error != 0 && (error > 0) == (away > 0)) distance += away > 0 ? 1.0 : -1.0;
        return static_cast<std::uint8_t>(std::clamp(intensity_ - distance, 0.0, 255.0));
    }

private:
    double intensity_;
    double high_;  // the falloff's top 26 bits
    double low_;   // and the rest
};

}  // namespace

void mend_unsure(const AlphaRule& rule, std::int32_t dy, std::int32_t end, const UnsureLanes* unsure, int count,
                 std::uint8_t* alpha) {
    const WholeRootAlpha whole_root_alpha(rule);
    for (int entry = 0; entry < count; ++entry) {
        unsigned lanes = unsure[entry].lanes;
        while (lanes != 0) {
            const std::int32_t dx = unsure[entry].dx + __builtin_ctz(lanes);
            lanes &= lanes - 1;
            if (dx >= end) continue;
            if (dx < dy && rule.earlier_rows != nullptr) {
                alpha[dx] = rule.earlier_rows[static_cast<std::size_t>(dx) * rule.row_pitch + dy];
            } else {
                // Squares are common here: every exact tie at falloff 0.5 lies on one. Their roots
                // come out of the double square root exact.
                const std::int64_t squared = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
                const auto root = dy == 0 ? dx : static_cast<std::int32_t>(std::sqrt(static_cast<double>(squared)));
                alpha[dx] = std::int64_t{root} * root == squared ? whole_root_alpha(root) : exact_alpha(rule, dy, dx);
            }
        }
    }
}
