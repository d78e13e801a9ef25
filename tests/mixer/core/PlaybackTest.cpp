// Playback measured on the mixed output: resampling quality, speed, direction, ends, loops,
// seeking and the fades that keep starts, stops, pauses, seeks and rate changes click-free.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mixer/MixerTestUtil.h"
#include "TestSupport.h"
#include "mixer/Mixer.h"

using namespace mixer;
using namespace mixertest;

namespace {

// Largest step between neighbouring samples over a range: a click shows as a jump.
float MaxStep(const std::vector<float>& x, size_t from, size_t to) {
    float m = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

}  // namespace

struct ResampleCase {
    int sourceRate;
    int mixRate;
    double toneHz;
};

class MixerResampler : public testing::TestWithParam<ResampleCase> {};

// A sine resampled at a fixed ratio matches the ideal sine at the output rate to >= 80 dB.
TEST_P(MixerResampler, SineKeepsEightyDecibelsSnr) {
    const ResampleCase c = GetParam();
    testsupport::TempDir dir;
    const auto path = (dir / "sine.wav").string();
    const size_t frames = static_cast<size_t>(c.sourceRate);  // 1 s
    ASSERT_TRUE(WriteWav(path, Sine(c.toneHz, c.sourceRate, frames, 0.5), c.sourceRate, 1));
    OfflineMixer m(c.mixRate);
    m.Play(m.Load(path));
    m.Seconds(1.1);
    // Skip the start fade and the filter's reach at both ends.
    const size_t from = static_cast<size_t>(0.05 * c.mixRate);
    const size_t to = static_cast<size_t>(0.9 * c.mixRate);
    double sig = 0, err = 0;
    for (size_t i = from; i < to; ++i) {
        const double ideal = 0.5 * std::sin(2.0 * PI * c.toneHz * i / c.mixRate);
        sig += ideal * ideal;
        err += (m.out[i] - ideal) * (m.out[i] - ideal);
    }
    EXPECT_GE(10.0 * std::log10(sig / err), 80.0);
}

INSTANTIATE_TEST_SUITE_P(Ratios, MixerResampler,
                         testing::Values(ResampleCase{44100, 48000, 997}, ResampleCase{48000, 44100, 997},
                                         ResampleCase{16000, 48000, 1000}, ResampleCase{22050, 48000, 3000},
                                         ResampleCase{48000, 16000, 440}, ResampleCase{44100, 48000, 12000}),
                         [](const testing::TestParamInfo<ResampleCase>& i) {
                             return std::to_string(i.param.sourceRate) + "_to_" +
                                    std::to_string(i.param.mixRate) + "_" +
                                    std::to_string(static_cast<int>(i.param.toneHz)) + "Hz";
                         });

// Speed factor f: the tone's frequency times f, the clip's duration divided by f.
TEST(MixerPlayback, SpeedFactorScalesFrequencyAndDuration) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(500, 48000, 48000, 0.5), 48000, 1));  // 1 s of 500 Hz
    for (double f : {0.45, 0.75, 1.0, 1.2, 1.6, 2.0, -1.0, -0.8}) {
        SCOPED_TRACE(f);
        OfflineMixer m;
        Sound s = m.Load(path);
        Channel ch = m.Play(s, true);
        ASSERT_EQ(ch.SetFrequency(static_cast<float>(48000 * f)), Result::Ok);
        if (f < 0) ASSERT_EQ(ch.SetPosition(1000), Result::Ok);
        ASSERT_EQ(ch.SetPaused(false), Result::Ok);
        m.UntilSilent();
        // Duration: the last sample above the noise floor.
        size_t last = m.out.size();
        while (last > 0 && std::abs(m.out[last - 1]) < 1e-3f) --last;
        const double expected = 48000 / std::abs(f);
        EXPECT_NEAR(static_cast<double>(last), expected, 0.002 * expected + 64);
        const double measured = MeasureFrequency(m.out, 2400, static_cast<size_t>(expected) - 2400, 48000);
        EXPECT_NEAR(measured, 500 * std::abs(f), 0.001 * 500 * std::abs(f));
    }
}

// Playing backwards from the end gives the clip reversed, sample for sample.
TEST(MixerPlayback, BackwardsIsTheClipReversed) {
    testsupport::TempDir dir;
    const auto path = (dir / "chirp.wav").string();
    std::vector<float> clip(48000);
    for (size_t i = 0; i < clip.size(); ++i) {
        const double t = i / 48000.0;
        clip[i] = static_cast<float>(0.4 * std::sin(2 * PI * (200 * t + 1500 * t * t)) +
                                     0.2 * std::sin(2 * PI * 3100 * t));
    }
    ASSERT_TRUE(WriteWav(path, clip, 48000, 1));
    OfflineMixer m;
    Channel ch = m.Play(m.Load(path), true);
    ASSERT_EQ(ch.SetFrequency(-48000.0f), Result::Ok);
    ASSERT_EQ(ch.SetPosition(999), Result::Ok);  // frame 47952
    ASSERT_EQ(ch.SetPaused(false), Result::Ok);
    m.UntilSilent();
    double sig = 0, err = 0;
    for (size_t n = 480; n < 47000; ++n) {
        const double ideal = clip[47952 - n];
        sig += ideal * ideal;
        err += (m.out[n] - ideal) * (m.out[n] - ideal);
    }
    EXPECT_GE(10 * std::log10(sig / err), 60.0);
}

TEST(MixerPlayback, EndsAreDetectedAndLoopCountsRepeat) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(500, 48000, 4800, 0.5), 48000, 1));  // 100 ms
    struct Case {
        unsigned mode;
        int loops;
        int plays;
    };
    for (const Case c : {Case{MODE_LOOP_NORMAL, 0, 1}, Case{MODE_LOOP_NORMAL, 2, 3},
                         Case{MODE_DEFAULT, 3, 1}, Case{MODE_LOOP_OFF | MODE_LOOP_NORMAL, 3, 1}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.loops);
        OfflineMixer m;
        Channel ch = m.Play(m.Load(path, c.mode), true);
        ASSERT_EQ(ch.SetLoopCount(c.loops), Result::Ok);
        ASSERT_EQ(ch.SetPaused(false), Result::Ok);
        m.UntilSilent();
        size_t last = m.out.size();
        while (last > 0 && std::abs(m.out[last - 1]) < 1e-3f) --last;
        EXPECT_NEAR(static_cast<double>(last), 4800.0 * c.plays, 40);
        bool playing = true;
        EXPECT_EQ(ch.IsPlaying(playing), Result::InvalidHandle);
        EXPECT_FALSE(playing);
    }
    // A looping sound's default loop count is forever.
    OfflineMixer m;
    Channel ch = m.Play(m.Load(path, MODE_LOOP_NORMAL));
    m.Seconds(1.0);
    bool playing = false;
    ASSERT_EQ(ch.IsPlaying(playing), Result::Ok);
    EXPECT_TRUE(playing);
}

TEST(MixerPlayback, PausedChannelsCountAsPlayingAndHoldTheirPlace) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(500, 48000, 48000, 0.5), 48000, 1));
    OfflineMixer m;
    Channel ch = m.Play(m.Load(path), true);
    m.Blocks(20);
    bool playing = false;
    ASSERT_EQ(m.system.IsAnyChannelPlaying(playing), Result::Ok);
    EXPECT_TRUE(playing);
    unsigned pos = 1;
    ASSERT_EQ(ch.GetPosition(pos), Result::Ok);
    EXPECT_EQ(pos, 0u);
    EXPECT_LT(Rms(m.out, 0, m.out.size()), 1e-6);
    ASSERT_EQ(ch.SetPaused(false), Result::Ok);
    m.Seconds(0.25);
    ASSERT_EQ(ch.GetPosition(pos), Result::Ok);
    EXPECT_NEAR(pos, 256, 12);  // 24 blocks of 512 frames
    ASSERT_EQ(ch.Stop(), Result::Ok);
    ASSERT_EQ(m.system.IsAnyChannelPlaying(playing), Result::Ok);
    EXPECT_FALSE(playing);  // at once, though the fade-out still runs
}

TEST(MixerPlayback, SeekMovesThePositionAtOnceAndPlaysFromThere) {
    testsupport::TempDir dir;
    const auto path = (dir / "ramp.wav").string();
    std::vector<float> clip(48000);
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = static_cast<float>(i) / 48000.0f;  // DC ramp
    ASSERT_TRUE(WriteWav(path, clip, 48000, 1));
    OfflineMixer m;
    Channel ch = m.Play(m.Load(path), true);
    ASSERT_EQ(ch.SetPosition(500), Result::Ok);
    unsigned pos = 0;
    ASSERT_EQ(ch.GetPosition(pos), Result::Ok);
    EXPECT_EQ(pos, 500u);
    ASSERT_EQ(ch.SetPaused(false), Result::Ok);
    m.Blocks(10);
    EXPECT_NEAR(m.out[5000], (24000 + 5000) / 48000.0f, 1e-3f);
}

// Starts, stops, pauses, seeks and per-block rate changes fade: no jump bigger than the
// tone's own slope.
TEST(MixerPlayback, StartStopPauseSeekAndRateChangesDoNotClick) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(440, 48000, 96000, 0.9, 1.0), 48000, 1));
    OfflineMixer m;
    Channel ch = m.Play(m.Load(path));  // starts at sin(1.0) * 0.9: a hard start would jump 0.76
    const float slope = static_cast<float>(0.9 * 2 * PI * 440 / 48000);
    m.Blocks(10);
    ASSERT_EQ(ch.SetPaused(true), Result::Ok);
    m.Blocks(4);
    ASSERT_EQ(ch.SetPaused(false), Result::Ok);
    m.Blocks(4);
    ASSERT_EQ(ch.SetPosition(1234), Result::Ok);
    m.Blocks(4);
    for (int b = 0; b < 40; ++b) {  // LowBattery-style slowing, a new rate every block
        ASSERT_EQ(ch.SetFrequency(48000.0f * (1.0f - 0.02f * b)), Result::Ok);
        m.Blocks(1);
    }
    ASSERT_EQ(ch.Stop(), Result::Ok);
    m.Blocks(4);
    EXPECT_LT(MaxStep(m.out, 0, m.out.size()), slope * 1.5f);
    EXPECT_GT(MaxStep(m.out, 0, m.out.size()), slope * 0.5f);  // the tone did play
    EXPECT_LT(std::abs(m.out.back()), 1e-6f);
}

TEST(MixerPlayback, ChannelsOnAGroupPassItsChainThenTheMaster) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(500, 48000, 48000, 0.5), 48000, 1));
    OfflineMixer m;
    ChannelGroup g;
    ASSERT_EQ(m.system.CreateChannelGroup("1000", g), Result::Ok);
    DSP echo;  // dry -80 dB, wet 0 dB: a pure 100 ms delay
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Echo, echo), Result::Ok);
    ASSERT_EQ(echo.SetParameterFloat(ECHO_DELAY, 100), Result::Ok);
    ASSERT_EQ(echo.SetParameterFloat(ECHO_FEEDBACK, 0), Result::Ok);
    ASSERT_EQ(echo.SetParameterFloat(ECHO_DRYLEVEL, -80), Result::Ok);
    ASSERT_EQ(g.AddDSP(0, echo), Result::Ok);
    Channel ch = m.Play(m.Load(path), false, g);
    ASSERT_EQ(ch.SetVolume(0.5f), Result::Ok);
    m.Seconds(0.5);
    EXPECT_LT(Rms(m.out, 0, 4700), 1e-6);
    EXPECT_NEAR(Rms(m.out, 12000, 24000), 0.25 / std::sqrt(2.0), 0.01);
    // The units keep running on the group after its channel ends (the echo tail comes out).
    ASSERT_EQ(g.Stop(), Result::Ok);
    const size_t stopAt = m.out.size();
    m.Seconds(0.05);
    EXPECT_GT(Rms(m.out, stopAt + 500, stopAt + 2000), 0.1);
}

TEST(MixerPlayback, StereoOutputCarriesTheMonoSoundOnBothSides) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(500, 48000, 9600, 0.5), 48000, 1));
    OfflineMixer m(48000, 512, SpeakerMode::Stereo);
    m.Play(m.Load(path));
    m.Blocks(10);
    ASSERT_EQ(m.out.size(), 2u * 5120);
    for (size_t i = 0; i < 5120; ++i) ASSERT_EQ(m.out[2 * i], m.out[2 * i + 1]);
    EXPECT_GT(Rms(m.out, 2000, 8000), 0.3);
}

// At exactly normal speed, forwards or backwards, the samples play as they are: the steady
// stretch between the fades copies the clip (or the clip reversed) bit for bit.
TEST(MixerPlayback, NormalSpeedBothWaysCopiesTheSamples) {
    testsupport::TempDir dir;
    const auto path = (dir / "noise.wav").string();
    std::vector<float> clip(24000);
    uint32_t seed = 12345;
    for (float& s : clip) {  // white noise: any filtering would show
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    ASSERT_TRUE(WriteWav(path, clip, 48000, 1));
    for (const float rate : {48000.0f, -48000.0f}) {
        SCOPED_TRACE(rate);
        OfflineMixer m;
        Channel ch = m.Play(m.Load(path), true);
        ASSERT_EQ(ch.SetFrequency(rate), Result::Ok);
        if (rate < 0) {
            ASSERT_EQ(ch.SetPosition(499), Result::Ok);  // frame 23952
        }
        ASSERT_EQ(ch.SetPaused(false), Result::Ok);
        m.UntilSilent();
        const size_t start = rate > 0 ? 0 : 23952;
        ASSERT_GT(m.out.size(), 23000u);
        size_t mismatches = 0;
        for (size_t n = 480; n < 23000; ++n) {  // past the start fade, before the clip's end
            const float ideal = rate > 0 ? clip[start + n] : clip[start - n];
            if (m.out[n] != ideal) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

// ---- How groups are summed into the output ----------------------------------------------------

namespace {

struct Scene {
    bool tone = false;        // a sine on a group through an echo
    bool noise = false;       // noise on a group with no units of its own
    bool tail = false;        // a click on a group whose echo rings on after the click ends
    bool analysers = false;   // analysers around the echoes and on the noise group
    bool masterUnit = false;  // a pass-through unit on the master
};

// Everything one system outputs for the scene, caught where the host would take it.
std::vector<float> MixScene(const Scene& scene, const testsupport::TempDir& dir) {
    std::vector<float> out;
    System::SetOutputOverride(OutputType::NoSoundNrt, {}, [&out](const float* b, int n, int c) {
        out.insert(out.end(), b, b + static_cast<size_t>(n) * c);
    });
    System sys;
    EXPECT_EQ(System::Create(sys), Result::Ok);
    EXPECT_EQ(sys.SetSoftwareFormat(48000, SpeakerMode::Mono, 0), Result::Ok);
    EXPECT_EQ(sys.SetDSPBufferSize(512, 4), Result::Ok);
    EXPECT_EQ(sys.Init(32, INIT_THREAD_UNSAFE, nullptr), Result::Ok);
    System::SetOutputOverride(OutputType::AutoDetect);
    const auto load = [&](const char* name, const std::vector<float>& clip) {
        const auto path = (dir / name).string();
        EXPECT_TRUE(WriteWav(path, clip, 48000, 1));
        Sound s;
        EXPECT_EQ(sys.CreateSound(path, MODE_CREATE_SAMPLE, s), Result::Ok);
        return s;
    };
    const auto add = [&](ChannelGroup g, DspType type) {
        DSP d;
        EXPECT_EQ(sys.CreateDSPByType(type, d), Result::Ok);
        if (type == DspType::Echo) {
            EXPECT_EQ(d.SetParameterFloat(ECHO_DELAY, 30), Result::Ok);
            EXPECT_EQ(d.SetParameterFloat(ECHO_FEEDBACK, 60), Result::Ok);
        }
        EXPECT_EQ(g.AddDSP(ChannelGroup::DSP_HEAD, d), Result::Ok);
    };
    const auto play = [&](Sound s, ChannelGroup g) {
        Channel c;
        EXPECT_EQ(sys.PlaySound(s, g, false, c), Result::Ok);
    };
    if (scene.tone) {
        ChannelGroup g;
        EXPECT_EQ(sys.CreateChannelGroup("tone", g), Result::Ok);
        if (scene.analysers) add(g, DspType::Fft);
        add(g, DspType::Echo);
        if (scene.analysers) add(g, DspType::Fft);
        play(load("tone.wav", Sine(440, 48000, 24000, 0.3)), g);
    }
    if (scene.noise) {
        ChannelGroup g;
        EXPECT_EQ(sys.CreateChannelGroup("noise", g), Result::Ok);
        if (scene.analysers) add(g, DspType::Fft);
        std::vector<float> noise(20000);
        uint32_t seed = 99;
        for (float& v : noise) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(seed >> 8) / 16777216.0f * 0.4f - 0.2f;
        }
        play(load("noise.wav", noise), g);
    }
    if (scene.tail) {
        ChannelGroup g;
        EXPECT_EQ(sys.CreateChannelGroup("tail", g), Result::Ok);
        add(g, DspType::Echo);
        if (scene.analysers) add(g, DspType::Fft);
        play(load("click.wav", Sine(2000, 48000, 480, 0.5)), g);
    }
    if (scene.masterUnit) {
        ChannelGroup master;
        EXPECT_EQ(sys.GetMasterChannelGroup(master), Result::Ok);
        DspDescription desc{};  // no callback: passes the block through
        DSP d;
        EXPECT_EQ(sys.CreateDSP(desc, d), Result::Ok);
        EXPECT_EQ(master.AddDSP(ChannelGroup::DSP_HEAD, d), Result::Ok);
    }
    for (int b = 0; b < 60; ++b) EXPECT_EQ(sys.Update(), Result::Ok);
    EXPECT_EQ(sys.Release(), Result::Ok);
    return out;
}

}  // namespace

TEST(MixerPlayback, TheOutputIsTheSumOfTheGroupsWhateverRunsOnThem) {
    testsupport::TempDir dir;
    const Scene everything{true, true, true, false, false};
    const std::vector<float> mixed = MixScene(everything, dir);
    ASSERT_EQ(mixed.size(), 60u * 512);
    // Each group alone, summed in the order the groups were made.
    std::vector<float> sum(mixed.size(), 0.0f);
    for (const Scene alone : {Scene{true}, Scene{false, true}, Scene{false, false, true}}) {
        const std::vector<float> part = MixScene(alone, dir);
        ASSERT_EQ(part.size(), sum.size());
        EXPECT_GT(Rms(part, 0, part.size()), 0.005);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += part[i];
    }
    for (size_t i = 0; i < sum.size(); ++i) ASSERT_EQ(mixed[i], sum[i]) << "sample " << i;
    // The click's group keeps sounding once its channel has ended: its echo.
    const std::vector<float> tail = MixScene(Scene{false, false, true}, dir);
    EXPECT_GT(Rms(tail, 4800, 9600), 1e-3);
    struct Case {
        const char* what;
        Scene scene;
    };
    const Case sameSound[] = {
        {"a unit on the master", {true, true, true, false, true}},
        {"analysers on the groups", {true, true, true, true, false}},
        {"both", {true, true, true, true, true}},
    };
    for (const Case& c : sameSound) {
        const std::vector<float> other = MixScene(c.scene, dir);
        ASSERT_EQ(other.size(), mixed.size()) << c.what;
        for (size_t i = 0; i < mixed.size(); ++i)
            ASSERT_EQ(other[i], mixed[i]) << c.what << ", sample " << i;
    }
}
