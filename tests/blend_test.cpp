#include "platform/drawing/blend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The blend as the contract states it, d + ⌊(s − d) × a / 256⌋ per colour channel, in floating
// point, which is exact at these magnitudes. It is written apart from the kernels on purpose, in
// another form than any of them computes, so that it checks them.
int floored_step_blend(int s, int d, int a) { return d + static_cast<int>(std::floor((s - d) * a / 256.0)); }

// The target's alpha stays.
std::uint32_t expected_pixel(std::uint32_t d, std::uint32_t s) {
    const int a = static_cast<int>(s >> 24);
    std::uint32_t result = d & 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int channel = floored_step_blend(static_cast<int>((s >> shift) & 0xFF), static_cast<int>((d >> shift) & 0xFF), a);
        result |= static_cast<std::uint32_t>(channel) << shift;
    }
    return result;
}

std::uint32_t next_random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state ^ (state >> 15);
}

// The contract's own cases, with their results worked out by hand, through the blend that the
// program uses and through every kernel this processor runs, each over a row long enough for
// every kernel's vector steps and its tail.
TEST(BlendRow, GivesTheResultsTheContractNames) {
    const struct {
        const char* what;
        std::uint32_t target, source, result;
    } cases[] = {
        {"alpha 0 keeps the target", 0xFF102030, 0x00C0D0E0, 0xFF102030},
        {"alpha 255 takes 0 to 254", 0x12000000, 0xFFFFFFFF, 0x12FEFEFE},
        {"alpha 255 takes 255 to 0", 0x34FFFFFF, 0xFF000000, 0x34000000},
        {"alpha 128 up: 0 + 127.5 floored", 0x00000000, 0x80FFFFFF, 0x007F7F7F},
        {"alpha 128 down: 255 − 127.5 floored", 0x00FFFFFF, 0x80000000, 0x007F7F7F},
        {"alpha 64, each channel its own step, the target's alpha kept", 0xAB102030, 0x40F0E0D0, 0xAB485058},
        {"alpha 100 down: 200 − 74.2 floored to 125", 0x00C8C8C8, 0x640A0A0A, 0x007D7D7D},
        {"source equal to target: unchanged", 0x55336699, 0xC7336699, 0x55336699},
    };
    constexpr std::size_t ROW = 67;
    std::vector<BlendKernel> kernels(runnable_blend_kernels().begin(), runnable_blend_kernels().end());
    kernels.push_back({"blend_row", blend_row});
    for (const BlendKernel& kernel : kernels) {
        for (const auto& each : cases) {
            std::vector<std::uint32_t> target(ROW, each.target);
            const std::vector<std::uint32_t> source(ROW, each.source);
            kernel.blend_row(target.data(), source.data(), ROW);
            for (std::size_t i = 0; i < ROW; ++i) {
                ASSERT_EQ(target[i], each.result) << kernel.name << ", " << each.what << ", pixel " << i;
            }
        }
    }
}

class BlendKernelTest : public testing::TestWithParam<BlendKernel> {};

// Row d × 256 + a of each batch holds source red s, destination red d and alpha a; green and
// blue carry other permutations of the same bytes, so every channel position meets every
// triple, and the destination alphas vary to show they are kept.
TEST_P(BlendKernelTest, MatchesFormulaForEveryByteTripleInEveryChannel) {
    const BlendKernel kernel = GetParam();
    std::vector<std::uint32_t> src(256 * 256);
    std::vector<std::uint32_t> dst(256 * 256);
    for (std::uint32_t s = 0; s < 256; ++s) {
        for (std::uint32_t d = 0; d < 256; ++d) {
            for (std::uint32_t a = 0; a < 256; ++a) {
                const std::size_t i = d * 256 + a;
                src[i] = a << 24 | s << 16 | (255 - s) << 8 | ((s * 7) & 0xFF);
                dst[i] = (d ^ 0x3C) << 24 | d << 16 | (255 - d) << 8 | ((d * 13) & 0xFF);
            }
        }
        const std::vector<std::uint32_t> before = dst;
        for (std::size_t row = 0; row < 256; ++row) kernel.blend_row(dst.data() + row * 256, src.data() + row * 256, 256);
        for (std::size_t i = 0; i < dst.size(); ++i) {
            if (dst[i] != expected_pixel(before[i], src[i])) {
                FAIL() << std::hex << "src=" << src[i] << " dst=" << before[i] << " got " << dst[i] << " want "
                       << expected_pixel(before[i], src[i]);
            }
        }
    }
}

// Blends `count` pixels at the given offsets into guarded buffers and checks every pixel:
// blended inside the span, untouched outside it.
void check_span(BlendRowFunction blend, const std::vector<std::uint32_t>& src, const std::vector<std::uint32_t>& dst_start,
                std::size_t dst_offset, std::size_t src_offset, std::size_t count) {
    std::vector<std::uint32_t> dst = dst_start;
    blend(dst.data() + dst_offset, src.data() + src_offset, count);
    for (std::size_t i = 0; i < dst.size(); ++i) {
        const bool inside = i >= dst_offset && i < dst_offset + count;
        const std::uint32_t want = inside ? expected_pixel(dst_start[i], src[i - dst_offset + src_offset]) : dst_start[i];
        if (dst[i] != want) {
            FAIL() << "count " << count << ", dst offset " << dst_offset << ", src offset " << src_offset << ": pixel " << i
                   << (inside ? " inside" : " outside") << " is " << std::hex << dst[i] << ", want " << want;
        }
    }
}

constexpr std::size_t GUARD = 16;

TEST_P(BlendKernelTest, SpansOfEveryShortLengthAtEveryMisalignment) {
    // A third of the source pixels are transparent, so blocks of them are skipped now and then.
    std::vector<std::uint32_t> src(GUARD + 16 + 67 + GUARD);
    std::vector<std::uint32_t> dst(src.size());
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < src.size(); ++i) {
        src[i] = next_random(state);
        if (next_random(state) % 3 == 0) src[i] &= 0x00FFFFFF;
        dst[i] = next_random(state);
    }
    for (std::size_t count = 0; count <= 67; ++count) {
        for (std::size_t dst_shift = 0; dst_shift < 16; ++dst_shift) {
            for (std::size_t src_shift = 0; src_shift < 16; ++src_shift) {
                check_span(GetParam().blend_row, src, dst, GUARD + dst_shift, GUARD + src_shift, count);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST_P(BlendKernelTest, LoneVisiblePixelInTransparentSpanIsBlended) {
    // The transparent pixels have colour, so blending them by mistake would not show; a skipped
    // block that hides the visible one would.
    for (std::size_t count = 1; count <= 70; ++count) {
        for (std::size_t visible = 0; visible < count; ++visible) {
            std::vector<std::uint32_t> src(GUARD + count + GUARD, 0x00C0FFEE);
            std::vector<std::uint32_t> dst(src.size(), 0x80102030);
            src[GUARD + visible] = 0x80F0E0D0;
            check_span(GetParam().blend_row, src, dst, GUARD + count % 5, GUARD, count);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(BlendKernelTest, AlternatingTransparentAndVisibleRuns) {
    for (std::size_t run = 1; run <= 40; ++run) {
        std::vector<std::uint32_t> src(GUARD + 300 + GUARD);
        std::vector<std::uint32_t> dst(src.size());
        std::uint32_t state = static_cast<std::uint32_t>(run);
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = next_random(state) | 0x01000000;
            if ((i / run) % 2 == 0) src[i] &= 0x00FFFFFF;
            dst[i] = next_random(state);
        }
        check_span(GetParam().blend_row, src, dst, GUARD + run % 7, GUARD, 300 - run);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Runnable, BlendKernelTest,
                         testing::ValuesIn(runnable_blend_kernels().begin(), runnable_blend_kernels().end()),
                         [](const testing::TestParamInfo<BlendKernel>& info) { return std::string(info.param.name); });

}  // namespace
