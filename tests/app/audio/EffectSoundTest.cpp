// What the effects sound like, measured on offline renders (the same path as chirppuppet-fx):
// speed and pitch on a sine, reversal, the echo's repeat, the tail kept until the removal, and
// the low battery's slowing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AudioEngineTestSupport.h"
#include "app/audio/effects/EffectRenderer.h"

namespace {

constexpr int RATE = 48000;
// High enough that each pitch shifter's window holds a few periods of what reaches it (Zombie
// hands its 256-sample shifter 0.45 x the tone).
constexpr double TONE = 880.0;
constexpr double CLIP_SECONDS = 2.0;

EffectRenderer::Output RenderClip(const std::vector<float>& clip, const std::string& effect,
                                  int rate = RATE) {
    testsupport::TempDir dir;
    const auto path = dir / "in.wav";
    EXPECT_TRUE(aetest::WriteWav(path, clip, rate, SF_FORMAT_FLOAT));
    EffectRenderer::Output out;
    std::string error;
    EXPECT_TRUE(EffectRenderer::Render(path.string(), effect, -1, out, error)) << error;
    EXPECT_EQ(out.sampleRate, RATE);
    return out;
}

struct ToneCase {
    const char* effect;
    double frequencyRatio;  // speed x pitch (the mean of a warble)
    double durationRatio;   // 1 / speed
};

class EffectToneTest : public ::testing::TestWithParam<ToneCase> {};

}  // namespace

TEST_P(EffectToneTest, ASineComesOutAtTheEffectsPitchAndLength) {
    const ToneCase& c = GetParam();
    const auto out = RenderClip(aetest::Sine(TONE, CLIP_SECONDS, RATE), c.effect);
    const size_t end = aetest::SoundEnd(out.samples, 0.05f);
    const double seconds = static_cast<double>(end) / RATE;
    // Pitch shifters add up to about 80 ms of latency each.
    EXPECT_NEAR(seconds, CLIP_SECONDS * c.durationRatio,
                0.02 * CLIP_SECONDS * c.durationRatio + 0.17);
    const double hz = aetest::ToneFrequency(out.samples, RATE, end / 5, end * 4 / 5);
    EXPECT_NEAR(hz / TONE, c.frequencyRatio, 0.015 * c.frequencyRatio);
    const double rms = aetest::Rms(out.samples, end / 5, end * 4 / 5);
    EXPECT_GT(rms, 0.6 * 0.3536);  // level kept (a half-scale sine)
    EXPECT_LT(rms, 1.4 * 0.3536);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectToneTest,
    ::testing::Values(
        ToneCase{"NotInTheCatalogue", 1.0, 1.0}, ToneCase{"Squirrel", 2.0, 0.5},
        ToneCase{"Ogre", 0.75, 1 / 0.75}, ToneCase{"Hamster", 1.6, 1 / 1.6},
        ToneCase{"Backwards", 1.0, 1.0}, ToneCase{"Helium", 2.0, 1.0}, ToneCase{"Giant", 0.64, 1.0},
        ToneCase{"Poop", 1.6, 1.0}, ToneCase{"Monster", 0.75 * 0.75, 1 / 0.75},
        ToneCase{"Extraterrestrial", 0.7 * 2, 1 / 0.7}, ToneCase{"Rabbit", 2 * 0.6, 0.5},
        ToneCase{"Zombie", 0.45 * 2, 1 / 0.45}, ToneCase{"Terminator", 0.8 * 0.6 * 2, 1 / 0.8},
        ToneCase{"Duck", 0.85 * 4, 1 / 0.85}, ToneCase{"SantaClaus", 0.85 * 2, 1 / 0.85},
        ToneCase{"Drunk", 0.48 * 2, 1 / 0.48},
        // warbles: 0.95 and 0.85 (Devil), 1.45 and 1.15 (Alien) for equal times
        ToneCase{"Devil", 0.75 * 0.9, 1 / 0.75}, ToneCase{"Alien", 1.3, 1.0}),
    [](const auto& info) { return std::string(info.param.effect); });

TEST(EffectSoundTest, BackwardsIsTheClipReversed) {
    std::vector<float> clip;
    int rate = 0;
    ASSERT_TRUE(aetest::ReadWav(testsupport::Fixture("speech_en_48k.wav"), clip, rate));
    ASSERT_EQ(rate, RATE);
    clip.resize(std::min<size_t>(clip.size(), 3 * RATE));
    const auto out = RenderClip(clip, "Backwards");
    std::vector<float> reversed(clip.rbegin(), clip.rend());
    // Best alignment near the start (the play begins 1 ms before the end), then the correlation
    // over the middle of the clip.
    const size_t from = RATE / 2, to = clip.size() - RATE / 2;
    double best = -1;
    for (int lag = -200; lag <= 200; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = from; i < to; i += 3) {
            const double x = reversed[i];
            const double y = out.samples[static_cast<size_t>(static_cast<int>(i) + lag)];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        best = std::max(best, xy / std::sqrt(xx * yy + 1e-30));
    }
    EXPECT_GT(best, 0.995);
    EXPECT_NEAR(static_cast<double>(out.samples.size()), static_cast<double>(clip.size()),
                RATE * 0.02);
}

TEST(EffectSoundTest, MonkeyRapperRepeatsABurstAfter450MsFiveDecibelsDown) {
    std::vector<float> clip(RATE, 0.0f);
    const auto burst = aetest::Sine(1000, 0.02, RATE, 0.8f);
    std::copy(burst.begin(), burst.end(), clip.begin() + RATE / 10);
    const auto out = RenderClip(clip, "MonkeyRapper");
    const auto peakIn = [&](double t0, double t1) {
        double p = 0;
        for (size_t i = static_cast<size_t>(t0 * RATE);
             i < static_cast<size_t>(t1 * RATE) && i < out.samples.size(); ++i)
            p = std::max(p, static_cast<double>(std::fabs(out.samples[i])));
        return p;
    };
    const double start = 0.1 / 1.1;  // the burst at speed 1.1
    const double direct = peakIn(start - 0.01, start + 0.04);
    const double echo = peakIn(start + 0.44, start + 0.49);
    const double between = peakIn(start + 0.1, start + 0.4);
    ASSERT_GT(direct, 0.5);
    EXPECT_NEAR(20 * std::log10(echo / direct), -5.0, 1.5);
    EXPECT_LT(between, direct * 0.05);
}

TEST(EffectSoundTest, TheTailSoundsUntilTheChainIsRemovedThreeSecondsAfterTheEnd) {
    // Overlord: a long reverb behind a 1 s clip. The render ends where the units are removed.
    const auto out = RenderClip(aetest::Sine(TONE, 1.0, RATE), "Overlord");
    const double clipEnd = 1.0 / 0.75;
    const double seconds = static_cast<double>(out.samples.size()) / RATE;
    EXPECT_GT(seconds, clipEnd + 2.9);
    EXPECT_LT(seconds, clipEnd + 3.1);
    const size_t tail = static_cast<size_t>((clipEnd + 0.5) * RATE);
    EXPECT_GT(aetest::Rms(out.samples, tail, tail + RATE / 2), 1e-3);  // still ringing
    EXPECT_NEAR(static_cast<double>(out.framesRun), (clipEnd + 3.0) * 60.0, 4.0);
}

TEST(EffectSoundTest, ASilentClipRendersToNothingAfterTrimming) {
    const auto out = RenderClip(std::vector<float>(RATE / 2, 0.0f), "Death");
    EXPECT_TRUE(out.samples.empty());
}

TEST(EffectSoundTest, LowBatterySlowsASineDownToATenthOverTheClip) {
    constexpr double seconds = 4.0;
    const auto out = RenderClip(aetest::Sine(TONE, seconds, RATE), "LowBattery");
    const size_t end = aetest::SoundEnd(out.samples, 0.05f);
    // The time the clip takes, from the same steps the engine takes (every 1/15 s, first after
    // one frame), with the position advancing at the current speed in between.
    double t = 1.0 / 60.0, pos = t * 1000.0, factor = 1.0;
    const double length = seconds * 1000.0;
    while (pos < length) {
        if (pos < length - 1500) {
            const double x = 0.70710677 * pos / (length - 1500);
            factor = 1 - x * x;
        } else {
            const double x = 0.6324555 * (pos - (length - 1500)) / 1500;
            factor = 0.5 - x * x;
        }
        pos += factor * 1000.0 / 15.0;
        t += 1.0 / 15.0;
    }
    EXPECT_NEAR(static_cast<double>(end) / RATE, t, 0.05 * t);
    // The pitch falls with the speed: full at the start, about half before the last 1.5 s of
    // clip, and near a tenth at the very end.
    const double first = aetest::ToneFrequency(out.samples, RATE, RATE / 50, RATE / 5);
    EXPECT_NEAR(first / TONE, 1.0, 0.03);
    double previous = first;
    for (size_t w = RATE / 5; w + RATE / 4 < end; w += RATE / 4) {
        const double hz = aetest::ToneFrequency(out.samples, RATE, w, w + RATE / 4);
        EXPECT_LT(hz, previous * 1.01) << "window at " << static_cast<double>(w) / RATE << " s";
        previous = hz;
    }
    EXPECT_LT(previous / TONE, 0.3);
}

// Digital silence inside a clip (a pause in a 16-bit recording) must not upset any unit: every
// effect's render stays finite and bounded, and the speech around the pause shows.
TEST(EffectSoundTest, EveryEffectStaysFiniteThroughDigitalSilence) {
    std::vector<float> speech;
    int rate = 0;
    ASSERT_TRUE(aetest::ReadWav(testsupport::Fixture("speech_en_48k.wav"), speech, rate));
    std::vector<float> clip(speech.begin() + RATE, speech.begin() + 2 * RATE);
    clip.insert(clip.end(), RATE / 2, 0.0f);
    clip.insert(clip.end(), speech.begin() + 2 * RATE, speech.begin() + 3 * RATE);
    for (const std::string& effect : EffectRenderer::EffectNames()) {
        const auto out = RenderClip(clip, effect);
        const size_t bad = static_cast<size_t>(std::count_if(
            out.samples.begin(), out.samples.end(), [](float v) { return !std::isfinite(v); }));
        EXPECT_EQ(bad, 0u) << effect << ": samples that are not finite";
        if (bad) continue;
        // A broken unit explodes; an echo's repeats may add a little over full scale.
        EXPECT_LE(aetest::Peak(out.samples), 2.0) << effect;
        EXPECT_GT(aetest::Rms(out.samples), 0.02) << effect;
    }
}
