// The renderer's streaming trim: what reaches the sink is the render up to its last sample above
// digital silence, whatever the pieces, however long the silent runs inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/audio/effects/EffectRenderer.h"

namespace {

using Trimmer = EffectRenderer::SilenceTrimmer;
// One percent under the threshold, so the trimmer must treat it as silence. The cases use it with
// both signs, so a comparison without the absolute value would show.
constexpr float QUIET = EffectRenderer::DIGITAL_SILENCE * 0.99f;
constexpr size_t LONG = Trimmer::CHUNK * 3 + 17;  // a run several pieces long

std::vector<float> Fill(size_t n, float v) { return std::vector<float>(n, v); }

std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The whole render trimmed at once.
std::vector<float> Trimmed(std::vector<float> s) {
    while (!s.empty() && std::fabs(s.back()) < EffectRenderer::DIGITAL_SILENCE) s.pop_back();
    return s;
}

struct Case {
    const char* name;
    std::vector<float> samples;
    bool loud = false;  // no silence at all: it must stream in pieces of about CHUNK
};

}  // namespace

TEST(SilenceTrimmer, PassesOnTheRenderUpToItsLastSampleAboveSilence) {
    // NaN compares false with everything, so the loop in Trimmed does not drop it and it ends the
    // trim as a sound does: six of that case's fifteen samples are expected.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"empty", {}},
        {"all silent", Join({Fill(LONG, 0.0f), Fill(300, -QUIET)})},
        {"silent tail", Join({Fill(1000, 0.25f), Fill(LONG, QUIET)})},
        {"long silent run inside", Join({Fill(700, 0.5f), Fill(LONG, 0.0f), Fill(3, -0.5f)})},
        {"silence first", Join({Fill(LONG, -QUIET), Fill(10, 0.1f), Fill(40, 0.0f)})},
        {"the threshold is sound",
         Join({Fill(5, 0.3f), Fill(1, EffectRenderer::DIGITAL_SILENCE), Fill(9, 0.0f)})},
        {"NaN is sound", Join({Fill(5, 0.3f), Fill(1, nan), Fill(9, 0.0f)})},
        {"short sounds between held runs",
         Join({Fill(600, 0.5f), Fill(100, 0.0f), Fill(3, 0.5f), Fill(50, QUIET), Fill(1, -0.2f),
               Fill(LONG, 0.0f), Fill(300, 0.1f), Fill(20, 0.0f)})},
        {"loud throughout", Fill(LONG, -0.75f), true},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{512}, size_t{7000}, Trimmer::CHUNK * 2}) {
            std::vector<float> got;
            size_t largest = 0;
            const EffectRenderer::Sink sink = [&](const float* s, size_t n) {
                // An empty piece must not reach the sink, not even for the empty and the all
                // silent renders.
                EXPECT_GT(n, 0u);
                got.insert(got.end(), s, s + n);
                largest = std::max(largest, n);
                return true;
            };
            Trimmer trimmer(sink);
            for (size_t at = 0; at < c.samples.size(); at += piece)
                ASSERT_TRUE(
                    trimmer.Add(c.samples.data() + at, std::min(piece, c.samples.size() - at)));
            ASSERT_TRUE(trimmer.Finish());
            const std::vector<float> want = Trimmed(c.samples);
            // Asserted before the loop below, which indexes got by the length of want.
            ASSERT_EQ(got.size(), want.size()) << c.name << ", pieces of " << piece;
            for (size_t i = 0; i < want.size(); ++i) {
                // NaN is not equal to itself, so a plain comparison would fail on a NaN that was
                // passed on correctly.
                if (std::isnan(want[i])) {
                    EXPECT_TRUE(std::isnan(got[i])) << c.name;
                } else {
                    ASSERT_EQ(got[i], want[i]) << c.name << " at " << i;
                }
            }
            if (c.loud) {
                // With pieces of two CHUNKs the bound is 3 * CHUNK, still under the 3 * CHUNK + 17
                // samples of LONG, so a trimmer that gathered the whole render and sent it at once
                // would fail.
                EXPECT_LT(largest, Trimmer::CHUNK + piece) << "pieces of " << piece;
            }
        }
    }
}

TEST(SilenceTrimmer, ASinkThatRefusesStopsIt) {
    size_t calls = 0;
    const EffectRenderer::Sink sink = [&](const float*, size_t) {
        ++calls;
        return false;
    };
    Trimmer trimmer(sink);
    const std::vector<float> loud = Fill(Trimmer::CHUNK, 0.5f);
    EXPECT_FALSE(trimmer.Add(loud.data(), loud.size()));
    // The refusal has to be remembered: this Add and Finish fail too, and the count stays at one
    // because the sink is not asked again.
    EXPECT_FALSE(trimmer.Add(loud.data(), loud.size()));
    EXPECT_FALSE(trimmer.Finish());
    EXPECT_EQ(calls, 1u);
}
