// The reverb works a block in passes over stretches of frames; where those stretches start and
// end must not change a single sample. Rendering frame by frame is the reference: any block
// length, mono or stereo, with the high cut on or off, short or long delays, and values changed
// between blocks must give exactly the same output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "mixer/dsp/SfxReverbUnit.h"

using namespace mixer;

namespace {

struct Case {
    const char* name;
    int rate;
    int channels;
    float values[13];
};

// Noise bursts with silence between, so tails ring out across block edges.
std::vector<float> Bursts(size_t frames, int channels) {
    std::vector<float> v(frames * static_cast<size_t>(channels));
    uint32_t seed = 7;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const bool on = (i / static_cast<size_t>(channels) / 1500) % 4 == 0;
        v[i] = on ? static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f : 0.0f;
    }
    return v;
}

// Renders `in` in blocks whose lengths cycle through `pattern`; halfway through (a block ends
// there) the decay time, density and early delay change, as a caller would between blocks.
std::vector<float> Render(const Case& c, const std::vector<float>& in,
                          const std::vector<int>& pattern) {
    const int maxBlock = *std::max_element(pattern.begin(), pattern.end());
    dsp::SfxReverbUnit reverb(c.rate, maxBlock);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(reverb.SetFloat(i, c.values[i]), Result::Ok);
    const int frames = static_cast<int>(in.size()) / c.channels;
    std::vector<float> out(in.size());
    const int half = frames / 2;
    bool changed = false;
    for (int at = 0, k = 0; at < frames; ++k) {
        const int n = std::min(pattern[k % pattern.size()], (at < half ? half : frames) - at);
        if (!changed && at == half) {
            EXPECT_EQ(reverb.SetFloat(SFXREVERB_DECAYTIME, 700), Result::Ok);
            EXPECT_EQ(reverb.SetFloat(SFXREVERB_DENSITY, 10), Result::Ok);
            EXPECT_EQ(reverb.SetFloat(SFXREVERB_EARLYDELAY, 3), Result::Ok);
            changed = true;
        }
        const size_t offset = static_cast<size_t>(at) * c.channels;
        reverb.Render(in.data() + offset, out.data() + offset, n, c.channels);
        at += n;
    }
    return out;
}

}  // namespace

TEST(MixerSfxReverbBlocking, OutputIsTheSameWhateverTheBlockLengths) {
    const Case cases[] = {
        {"death-like mono", 48000, 1, {4000, 55, 81, 5000, 75, 100, 100, 400, 0, 20000, 100, -6, 0}},
        {"high cut, early and late, stereo", 48000, 2,
         {2000, 10, 20, 4000, 60, 70, 60, 300, -6, 6000, 50, -6, -3}},
        {"no high cut, stereo wet image", 44100, 2,
         {1500, 0, 0, 5000, 50, 30, 100, 250, 3, 20000, 70, 0, 0}},
        {"shortest delays, low rate", 4000, 1, {100, 0, 0, 20, 10, 0, 0, 20, -36, 20, 0, 20, -80}},
        {"longest delays, low rate", 4000, 1, {20000, 300, 100, 20000, 100, 100, 0, 1000, 12, 20000, 30, 0, 0}},
    };
    const std::vector<std::vector<int>> patterns = {{512}, {4096}, {3, 100, 1, 777}, {129, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> in = Bursts(static_cast<size_t>(c.rate) * 3 / 2, c.channels);
        const std::vector<float> reference = Render(c, in, {1});
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(pattern.front());
            const std::vector<float> out = Render(c, in, pattern);
            size_t firstDiff = out.size();
            for (size_t i = 0; i < out.size() && firstDiff == out.size(); ++i)
                if (out[i] != reference[i]) firstDiff = i;
            EXPECT_EQ(firstDiff, out.size()) << "first differing sample " << firstDiff;
        }
    }
}
