// The resampler's steady loop against its one-frame-at-a-time reading: batching, the copies at
// normal speed and the shortcuts for whole-frame steps must give the very same values, add onto
// what the block already holds, advance the position exactly as frame-by-frame stepping would and
// stop before the sound's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mixer/core/Resampler.h"

using mixer::detail::Resampler;

namespace {

constexpr int BLOCK = 512;

std::vector<float> Clip(int64_t frames) {
    std::vector<float> x(static_cast<size_t>(frames));
    uint32_t noise = 99;
    for (size_t i = 0; i < x.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        x[i] = static_cast<float>(0.4 * std::sin(0.031 * static_cast<double>(i)) +
                                  0.2 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
    }
    return x;
}

struct RenderCase {
    const char* name;
    double from, to;  // the block's glide
    double start;     // position of its first frame
    int first;        // frames of the block already mixed
    int channels;
};

class ResamplerRender : public testing::TestWithParam<RenderCase> {};

}  // namespace

TEST_P(ResamplerRender, MatchesFrameByFrameReadingBitForBit) {
    const RenderCase c = GetParam();
    const int64_t frames = 40000;
    const std::vector<float> clip = Clip(frames);
    Resampler::Warm();
    Resampler::Prepare(c.from);
    Resampler::Prepare(c.to);
    const Resampler::Level& level = Resampler::For(std::max(std::abs(c.from), std::abs(c.to)));
    const Resampler::Glide glide(c.from, c.to, BLOCK);

    // What the block already holds: the resampler adds to it.
    std::vector<float> out(static_cast<size_t>(BLOCK * c.channels));
    for (size_t n = 0; n < out.size(); ++n) out[n] = 0.001f * static_cast<float>(n % 7);
    std::vector<float> expected = out;

    double pos = c.start;
    const int count = Resampler::Render(level, clip.data(), frames, pos, glide, c.first, 1.0f,
                                        out.data(), c.channels);
    ASSERT_EQ(count, BLOCK - c.first);  // far from both edges: the whole rest of the block

    double p = c.start;
    for (int i = c.first; i < BLOCK; ++i) {
        const float v = Resampler::Sample(level, clip.data(), frames, p, glide.At(i));
        for (int k = 0; k < c.channels; ++k) expected[static_cast<size_t>(i * c.channels + k)] += v;
        p += glide.At(i);
    }
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_EQ(out[n], expected[n]) << "value " << n;
    if (glide.delta == 0.0 && glide.from == std::floor(glide.from))
        EXPECT_DOUBLE_EQ(pos, p);  // a whole-frame step advances by step * count in one go
    else
        EXPECT_EQ(pos, p);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ResamplerRender,
    testing::Values(RenderCase{"slower", 0.45, 0.45, 1000.3, 0, 1},
                    RenderCase{"on_table_rows", 0.75, 0.75, 1000.0, 0, 1},
                    RenderCase{"on_rows_then_off", 0.75, 0.75, 1000.0 + 1.0 / 256, 0, 1},
                    RenderCase{"gliding_off_the_rows", 0.75, 0.76, 1000.0, 0, 1},
                    RenderCase{"slightly_faster_wider", 1.1, 1.1, 2000.7, 5, 1},
                    RenderCase{"faster_wider", 1.6, 1.6, 2000.2, 0, 1},
                    RenderCase{"double_speed_whole_step", 2.0, 2.0, 3000.0, 0, 1},
                    RenderCase{"double_speed_between_frames", 2.0, 2.0, 3000.4, 3, 1},
                    RenderCase{"triple_speed_generic_width", 3.0, 3.0, 3000.5, 0, 1},
                    RenderCase{"normal_speed_copy", 1.0, 1.0, 5000.0, 7, 1},
                    RenderCase{"backwards_copy", -1.0, -1.0, 30000.0, 0, 1},
                    RenderCase{"backwards_between_frames", -1.0, -1.0, 30000.25, 0, 1},
                    RenderCase{"backwards_slower", -0.75, -0.75, 30000.1, 1, 1},
                    RenderCase{"gliding_rate", 0.8, 0.85, 1500.6, 0, 1},
                    RenderCase{"gliding_through_normal", 0.98, 1.03, 1500.0, 2, 1},
                    RenderCase{"stereo_slower", 0.7, 0.7, 1000.9, 0, 2},
                    RenderCase{"stereo_whole_step", 2.0, 2.0, 1000.0, 1, 2},
                    RenderCase{"stereo_copy", 1.0, 1.0, 1000.0, 0, 2}),
    [](const testing::TestParamInfo<RenderCase>& i) { return std::string(i.param.name); });

// The gain scales what is added; the whole-frame shortcut folds it into the kernel, so it may
// round differently from scaling afterwards, but only in the last bits.
TEST(ResamplerGain, ScalesWhatIsAdded) {
    const int64_t frames = 20000;
    const std::vector<float> clip = Clip(frames);
    for (const double step : {0.75, 0.8, 2.0, 1.0, -1.0}) {
        Resampler::Prepare(step);
        const Resampler::Level& level = Resampler::For(step);
        const Resampler::Glide glide(step, step, BLOCK);
        std::vector<float> out(BLOCK, 0.0f);
        double pos = 10000.0;
        ASSERT_EQ(Resampler::Render(level, clip.data(), frames, pos, glide, 0, 0.25f, out.data(), 1),
                  BLOCK);
        double p = 10000.0;
        for (int i = 0; i < BLOCK; ++i, p += step) {
            const float v = Resampler::Sample(level, clip.data(), frames, p, step) * 0.25f;
            ASSERT_NEAR(out[static_cast<size_t>(i)], v, 1e-6f) << "step " << step << " frame " << i;
        }
    }
}

struct EdgeCase {
    const char* name;
    double step;
    double start;  // frames from the end (forwards) or from the start (backwards)
};

class ResamplerEdges : public testing::TestWithParam<EdgeCase> {};

// Near an edge the loop mixes up to the last frame whose taps stay inside the sound, and not
// one frame more: the next would read outside (and goes through Sample instead).
TEST_P(ResamplerEdges, StopsAtTheLastFrameInside) {
    const EdgeCase c = GetParam();
    const int64_t frames = 8000;
    const std::vector<float> clip = Clip(frames);
    Resampler::Prepare(c.step);
    const Resampler::Level& level = Resampler::For(c.step);
    const int half = level.taps / 2;
    const double low = half - 1, high = static_cast<double>(frames - half);
    const Resampler::Glide glide(c.step, c.step, BLOCK);
    const double start = c.step > 0 ? static_cast<double>(frames) - c.start : c.start;
    std::vector<float> out(BLOCK, 0.0f);
    double pos = start;
    const int count = Resampler::Render(level, clip.data(), frames, pos, glide, 0, 1.0f, out.data(), 1);
    ASSERT_GT(count, 0);
    ASSERT_LT(count, BLOCK);
    double p = start;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(p >= low && p < high) << "frame " << i << " at " << p;
        ASSERT_EQ(out[static_cast<size_t>(i)], Resampler::Sample(level, clip.data(), frames, p, c.step));
        p += c.step;
    }
    // It stopped at most a frame short of the edge, and mixed nothing beyond.
    const double beyond = p + 2 * c.step;
    EXPECT_FALSE(beyond >= low && beyond < high) << "stopped early at " << p;
    for (int i = count; i < BLOCK; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerEdges,
                         testing::Values(EdgeCase{"slower", 0.75, 300.3},
                                         EdgeCase{"faster", 1.6, 700.5},
                                         EdgeCase{"double_speed", 2.0, 800.0},
                                         EdgeCase{"normal_speed", 1.0, 200.0},
                                         EdgeCase{"backwards", -1.0, 250.0},
                                         EdgeCase{"backwards_slower", -0.75, 200.5}),
                         [](const testing::TestParamInfo<EdgeCase>& i) {
                             return std::string(i.param.name);
                         });
