// A pitch shifter fed speech and then digital silence must stay finite: the silence after a word
// is where a partial's phase continuation once divided zero by zero and filled its region with NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <sndfile.h>

#include "TestSupport.h"
#include "mixer/MixerTestUtil.h"
#include "mixer/dsp/PitchShiftUnit.h"

using namespace mixer;
using namespace mixertest;

namespace {
std::vector<float> ReadMono(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> v(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_readf_float(f, v.data(), info.frames);
    sf_close(f);
    return v;
}
}  // namespace

TEST(MixerPitchShiftSilence, SpeechThenDigitalSilenceStaysFiniteAndFallsSilent) {
    constexpr int rate = 48000, block = 512;
    const std::vector<float> speech = ReadMono(testsupport::Fixture("speech_en_48k.wav"));
    ASSERT_GT(speech.size(), static_cast<size_t>(3 * rate));
    std::vector<float> in(speech.begin() + rate, speech.begin() + 2 * rate);  // cut mid-word
    // Then a resampler's tail fading into exact zeros: values too small to square in float.
    for (int i = 0; i < rate / 4; ++i) in.push_back(1e-24f * static_cast<float>(i % 7 - 3));
    in.resize(in.size() + rate, 0.0f);
    in.resize((in.size() + block - 1) / block * block, 0.0f);
    for (const float fftSize : {256.0f, 1024.0f, 4096.0f}) {
        for (const float pitch : {0.5f, 0.75f, 1.0f, 1.5f, 2.0f}) {
            dsp::PitchShiftUnit shifter(rate, block);
            ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_PITCH, pitch), Result::Ok);
            ASSERT_EQ(shifter.SetFloat(PITCHSHIFT_FFTSIZE, fftSize), Result::Ok);
            std::vector<float> out(in.size());
            for (size_t i = 0; i < in.size(); i += block) shifter.Render(&in[i], &out[i], block, 1);
            size_t bad = 0;
            for (float v : out) bad += std::isfinite(v) ? 0 : 1;
            EXPECT_EQ(bad, 0u) << "fft " << fftSize << " pitch " << pitch;
            if (bad == 0) {
                EXPECT_LT(Rms(out, out.size() - block * 4, out.size()), 1e-6)
                    << "fft " << fftSize << " pitch " << pitch;
            }
        }
    }
}
