// The spectrum reduction (band limits, peak, normalised mean) and the worker hand-over: the
// effective rate of a sped-up source, cancellation waking an idle worker, a new run after a
// cancelled one.
#include "app/audio/AudioAnalyzer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace {

constexpr int L = ISpectrumDataSource::SPECTRUM_BANDS;

TEST(AudioAnalyzerBands, IndicesFollowTheFiltersAndTheRate) {
    struct Case {
        int rate;
        std::optional<int> low, high;
        int lo, hi;
    };
    const Case cases[] = {
        {48000, 100, 3000, 8, 256},   // the voice band at the mixer's rate
        {24000, 100, 3000, 17, 512},  // a clip played twice as fast at 48000
        {96000, 100, 3000, 4, 128},   // played at half speed
        {44100, 100, 3000, 9, 278},
        {16000, 100, 3000, 25, 768},
        {48000, std::nullopt, std::nullopt, 0, L - 1},
        {48000, 100, std::nullopt, 8, L - 1},
        {48000, std::nullopt, 3000, 0, 256},
    };
    for (const Case& c : cases) {
        const AudioAnalyzer::Bands b = AudioAnalyzer::BandIndices(L, c.rate, c.low, c.high);
        EXPECT_EQ(b.lo, c.lo) << c.rate;
        EXPECT_EQ(b.hi, c.hi) << c.rate;
    }
}

TEST(AudioAnalyzerReduce, SilenceHasNoPeakAndNoAmplitude) {
    const std::vector<float> zeros(L, 0.0f);
    const AudioAnalyzer::Result r = AudioAnalyzer::Reduce(zeros.data(), L, 48000, 100, 3000);
    EXPECT_EQ(r.frequency, 0.0f);
    EXPECT_EQ(r.amplitude, 0.0f);
}

TEST(AudioAnalyzerReduce, PeakIsTheFirstLargestBandAnywhereInTheSpectrum) {
    struct Case {
        std::vector<int> peaks;  // bands set to the same largest value
        int rate;
        float frequency;  // truncated rate / 2 * band / L
    };
    const Case cases[] = {
        {{85}, 48000, 996.0f},      // 996.09
        {{85, 40}, 48000, 468.0f},  // a tie goes to the lower band
        {{2000}, 48000, 23437.0f},  // outside the band still counts as the peak
        {{4}, 48000, 46.0f},        // 46.875
        {{85}, 24000, 498.0f},
    };
    for (const Case& c : cases) {
        std::vector<float> s(L, 0.01f);
        for (int p : c.peaks) s[static_cast<size_t>(p)] = 1.0f;
        EXPECT_EQ(AudioAnalyzer::Reduce(s.data(), L, c.rate, 100, 3000).frequency, c.frequency)
            << c.peaks[0] << " at " << c.rate;
    }
}

// The mean covers lo..hi inclusive and is scaled to 48000 Hz: the same values read twice as loud
// at half the rate.
TEST(AudioAnalyzerReduce, AmplitudeIsTheMeanOfTheBandNormalisedToTheBaseRate) {
    std::vector<float> s(L, 0.0f);
    for (int i = 8; i <= 256; ++i) s[static_cast<size_t>(i)] = 0.5f;
    s[7] = 100.0f;  // just outside
    s[257] = 100.0f;
    EXPECT_NEAR(AudioAnalyzer::Reduce(s.data(), L, 48000, 100, 3000).amplitude, 0.5f, 1e-6f);

    std::vector<float> t(L, 0.0f);
    for (int i = 17; i <= 512; ++i) t[static_cast<size_t>(i)] = 0.5f;
    t[16] = 100.0f;
    t[513] = 100.0f;
    EXPECT_NEAR(AudioAnalyzer::Reduce(t.data(), L, 24000, 100, 3000).amplitude, 1.0f, 1e-6f);

    std::vector<float> ramp(L);
    for (int i = 0; i < L; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i);
    EXPECT_NEAR(AudioAnalyzer::Reduce(ramp.data(), L, 48000, {}, {}).amplitude, (L - 1) / 2.0f,
                1e-3f);
    // Filters the wrong way round: an empty band, not a division by zero.
    EXPECT_EQ(AudioAnalyzer::Reduce(ramp.data(), L, 48000, 3000, 100).amplitude, 0.0f);
}

// A source whose spectrum, rate and factor a test sets; it rewrites its array on every call, so a
// reduction still reading the previous one would be a data race.
class FakeSource : public ISpectrumDataSource {
public:
    explicit FakeSource(std::vector<float> s, int rate = 48000, float factor = 1.0f)
        : shape(std::move(s)), array(shape.size()), rate(rate), factor(factor) {}
    const float* GetSpectrumData() override {
        ++calls;
        array = shape;
        return array.data();
    }
    int GetSamplingFrequency() override { return rate; }
    float GetFrequencyFactor() override { return factor; }

    std::vector<float> shape;
    std::vector<float> array;
    int rate;
    float factor;
    int calls = 0;
};

struct AnalyzerScene {
    AnalyzerScene() {
        engine::Time::Reset();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        analyzer = engine::Node::Create("Analyzer")->AddComponent<AudioAnalyzer>();
        world.Step();
    }
    ~AnalyzerScene() { engine::Time::SetFixedDelta(0.0f); }

    // Steps frames until `done` holds; a hang guard, not a timing check.
    bool FramesUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000; ++i) {
            if (done()) return true;
            world.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    bool WaitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return done();
    }

    engine::World world;
    AudioAnalyzer* analyzer;
};

// Ones on bands 17..512 and two taller bands just outside: only the bands of the voice at
// 24000 Hz give the mean (scaled by 48000 / 24000), and the peak is the first tall one.
std::vector<float> BandsOf24k() {
    std::vector<float> s(L, 0.0f);
    for (int i = 17; i <= 512; ++i) s[static_cast<size_t>(i)] = 1.0f;
    s[16] = 50.0f;
    s[513] = 50.0f;
    return s;
}

TEST(AudioAnalyzerThreaded, SpeedFactorMapsTheBandsBackToTheVoice) {
    struct Case {
        int rate;
        float factor;
        float amplitude;
        float frequency;
    };
    const Case cases[] = {
        {48000, 2.0f, 2.0f, 93.0f},   // effective 24000 Hz: bands 17..512
        {24000, 1.0f, 2.0f, 93.0f},   // the same rate, unchanged playback
        {24000, -1.0f, 2.0f, 93.0f},  // backwards counts as forwards
        {48000, -2.0f, 2.0f, 93.0f},
    };
    for (const Case& c : cases) {
        AnalyzerScene scene;
        scene.analyzer->SetLowFreqFilter(100);
        scene.analyzer->SetHighFreqFilter(3000);
        FakeSource source(BandsOf24k(), c.rate, c.factor);
        scene.analyzer->spectrumDataSource = &source;
        scene.analyzer->Execute();
        ASSERT_TRUE(scene.FramesUntil([&] { return scene.analyzer->GetResult().amplitude > 0; }));
        const AudioAnalyzer::Result r = scene.analyzer->GetResult();
        EXPECT_NEAR(r.amplitude, c.amplitude, 1e-5f) << c.rate << " x" << c.factor;
        EXPECT_EQ(r.frequency, c.frequency) << c.rate << " x" << c.factor;
        scene.analyzer->Cancel(false);
    }
}

TEST(AudioAnalyzerThreaded, CancelWakesAnIdleWorkerWhichZeroesTheResults) {
    AnalyzerScene scene;
    FakeSource source(BandsOf24k(), 24000);
    scene.analyzer->spectrumDataSource = &source;
    scene.analyzer->Execute();
    ASSERT_TRUE(scene.FramesUntil([&] { return scene.analyzer->GetResult().amplitude > 0; }));
    // The worker now waits for a spectrum that never comes.
    scene.analyzer->spectrumDataSource = nullptr;
    scene.world.Step();
    EXPECT_TRUE(scene.analyzer->IsExecuting());

    scene.analyzer->Cancel(false);
    EXPECT_FALSE(scene.analyzer->IsExecuting());
    ASSERT_TRUE(scene.WaitUntil([&] { return scene.analyzer->IsDone(); }))
        << "a cancelled worker waiting for a spectrum must wake and end";
    const AudioAnalyzer::Result r = scene.analyzer->GetResult();
    EXPECT_EQ(r.amplitude, 0.0f);
    EXPECT_EQ(r.frequency, 0.0f);
}

TEST(AudioAnalyzerThreaded, OneSpectrumInFlightAndNoneFedWhileNotExecuting) {
    AnalyzerScene scene;
    FakeSource source(BandsOf24k(), 24000);
    scene.analyzer->spectrumDataSource = &source;
    scene.world.Step();
    EXPECT_EQ(source.calls, 0) << "not executing: no spectrum taken";

    scene.analyzer->Execute();
    for (int i = 0; i < 200; ++i) scene.world.Step();
    // At most one per frame, and never while the worker holds the last one (the source rewrites
    // its array on each call; a thread-sanitizer run would see an overlap).
    EXPECT_GE(source.calls, 1);
    EXPECT_LE(source.calls, 200);
    scene.analyzer->Cancel(false);
    ASSERT_TRUE(scene.WaitUntil([&] { return scene.analyzer->IsDone(); }));
    const int calls = source.calls;
    for (int i = 0; i < 10; ++i) scene.world.Step();
    EXPECT_EQ(source.calls, calls);
}

// Cancelled with a spectrum handed over but not yet taken, then started again: the new worker
// must still be fed.
TEST(AudioAnalyzerThreaded, RunAfterACancelledOneIsFedAgain) {
    AnalyzerScene scene;
    FakeSource source(BandsOf24k(), 24000);
    scene.analyzer->spectrumDataSource = &source;
    for (int run = 0; run < 20; ++run) {
        scene.analyzer->Execute();
        scene.world.Step();  // hands one spectrum over
        scene.analyzer->Cancel(false);
        scene.analyzer->Execute();  // supersedes the cancelled worker at once
        ASSERT_TRUE(scene.FramesUntil([&] { return scene.analyzer->GetResult().amplitude > 0; }))
            << "run " << run;
        EXPECT_TRUE(scene.analyzer->IsExecuting());
        scene.analyzer->Cancel(false);
        ASSERT_TRUE(scene.FramesUntil([&] { return scene.analyzer->GetResult().amplitude == 0; }));
    }
}

}  // namespace
