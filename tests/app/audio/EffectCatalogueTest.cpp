// The voice effect catalogue: what each name installs (read back from the mixer), and the steps
// of the four effects that change while they play.
#include <cstdio>
#include <string>
#include <vector>

#include "AudioEngineTestSupport.h"

using aetest::EngineHost;

namespace {

// %g drops trailing zeros and rounds to six significant digits, so 0.1f prints as "0.1" and 2048
// as "2048". The strings in CHAINS depend on this form.
std::string Format(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
    return text;
}

// "Kind(p0,p1,...)" from the unit's parameters as the mixer holds them.
std::string Describe(const mixer::DSP& dsp) {
    mixer::DspType type = mixer::DspType::Unknown;
    dsp.GetType(type);
    const auto params = [&](int count) {
        std::string s = "(";
        for (int i = 0; i < count; ++i) {
            float v = 0;
            dsp.GetParameterFloat(i, v);
            s += (i ? "," : "") + Format(v);
        }
        return s + ")";
    };
    switch (type) {
        case mixer::DspType::Fft:
            return "Fft";
        // Only the first two parameters are printed. The other two must be 4 and 0 for every
        // shifter, and a mismatch returns text that equals no table entry. They start at 0 and -1,
        // so a read that fills in nothing cannot pass.
        case mixer::DspType::PitchShift: {
            float overlap = 0, maxChannels = -1;
            dsp.GetParameterFloat(mixer::PITCHSHIFT_OVERLAP, overlap);
            dsp.GetParameterFloat(mixer::PITCHSHIFT_MAXCHANNELS, maxChannels);
            if (overlap != 4.0f || maxChannels != 0.0f) return "Pitch with overlap/channels wrong";
            return "Pitch" + params(2);
        }
        case mixer::DspType::Echo:
            return "Echo" + params(4);
        case mixer::DspType::Flange:
            return "Flange" + params(3);
        case mixer::DspType::SfxReverb:
            return "Reverb" + params(13);
        default:
            return "?";
    }
}

struct ChainCase {
    const char* effect;
    float speed;
    std::vector<std::string> units;  // in processing order, from the input end
};

// Row order matters, because the names are compared with the engine's list in this order. Every
// chain starts with Fft, and wherever there is a pitch shifter the first one is at index 1, which
// the chain test relies on. A negative speed plays the clip backwards.
const std::vector<ChainCase> CHAINS = {
    {"Helium", 1, {"Fft", "Pitch(2,2048)"}},
    {"Devil", 0.75f, {"Fft", "Pitch(1,256)"}},
    {"Robot", 1.2f, {"Fft", "Echo(12,85,0,0)", "Flange(100,0.75,0.1)"}},
    {"Alien", 1, {"Fft", "Pitch(1,1024)"}},
    {"DarthVader", 0.8f, {"Fft", "Echo(5,50,0,0)", "Flange(50,0.75,0.1)"}},
    {"Squirrel", 2, {"Fft"}},
    {"Extraterrestrial", 0.7f, {"Fft", "Pitch(2,256)"}},
    {"Hamster", 1.6f, {"Fft"}},
    {"Duck", 0.85f, {"Fft", "Pitch(2,256)", "Pitch(2,256)"}},
    {"Giant", 1, {"Fft", "Pitch(0.64,512)"}},
    {"Overlord",
     0.75f,
     {"Fft", "Pitch(1,256)", "Reverb(4500,20,40,5000,50,100,100,250,0,20000,100,-6,0)",
      "Echo(450,50,0,-60)"}},
    {"Zombie", 0.45f, {"Fft", "Pitch(2,256)"}},
    {"Monster", 0.75f, {"Fft", "Pitch(0.75,256)"}},
    {"Ogre", 0.75f, {"Fft"}},
    {"Backwards", -1, {"Fft"}},
    {"Terminator", 0.8f, {"Fft", "Pitch(0.6,512)", "Pitch(2,256)"}},
    {"SantaClaus", 0.85f, {"Fft", "Pitch(2,1024)"}},
    {"Drunk", 0.48f, {"Fft", "Pitch(2,2048)"}},
    {"LowBattery", 1, {"Fft"}},
    {"Death",
     0.8f,
     {"Fft", "Reverb(4000,55,81,5000,75,100,100,400,0,20000,100,-6,0)", "Echo(325,40,0,-10)"}},
    {"Rabbit", 2, {"Fft", "Pitch(0.6,512)"}},
    {"RobotMecha", 0.8f, {"Fft", "Echo(20,50,0,0)", "Flange(100,0.75,0.1)"}},
    {"MonkeyRapper", 1.1f, {"Fft", "Echo(450,50,0,-5)"}},
    {"Poop", 1, {"Fft", "Pitch(1.6,1024)"}},
};

// Each test gets its own engine, already begun on a 2 s, 48 kHz sine. Members are destroyed in
// reverse order, so host goes before the directory that holds its clip.
class EffectCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = (dir / "clip.wav").string();
        ASSERT_TRUE(aetest::WriteWav(clip, aetest::Sine(300, 2.0, 48000), 48000));
        host.audio->Begin(clip, -1);
    }
    testsupport::TempDir dir;
    std::string clip;
    EngineHost host;
};

}  // namespace

TEST_F(EffectCatalogueTest, TheNamesAreTheTwentyFourInCatalogueOrder) {
    std::vector<std::string> expected;
    for (const auto& c : CHAINS) expected.push_back(c.effect);
    // The whole order: it is the order of --list and --all, and of the characters' effects.
    EXPECT_EQ(host.audio->GetEffectNames(), expected);
}

// One engine goes through all the effects in turn, so a unit left behind by one effect would show
// up as an extra entry in the next comparison.
TEST_F(EffectCatalogueTest, EachEffectInstallsItsChainInOrderAndItsSpeed) {
    AudioEngine& audio = *host.audio;
    for (const ChainCase& c : CHAINS) {
        SCOPED_TRACE(c.effect);
        audio.PrepareForPlay(c.effect);
        std::vector<std::string> installed;
        for (const auto& unit : audio.GetInstalledDSPs()) installed.push_back(Describe(unit.dsp));
        EXPECT_EQ(installed, c.units);

        // The mixer runs group 0's chain from its tail to its head (index 0): the same order.
        ASSERT_FALSE(audio.GetInstalledDSPs().empty());
        const mixer::ChannelGroup group = audio.GetInstalledDSPs()[0].channelGroup;
        int count = 0;
        group.GetNumDSPs(count);
        std::vector<std::string> processing;
        // Walks from the highest index down to get processing order. Robot has three units, so
        // index 2 is Fft, 1 is Echo and 0 is Flange.
        for (int i = count - 1; i >= 0; --i) {
            mixer::DSP dsp;
            group.GetDSP(i, dsp);
            processing.push_back(Describe(dsp));
        }
        EXPECT_EQ(processing, c.units);

        EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), c.speed);
        float frequency = 0;
        audio.GetChannel().GetFrequency(frequency);
        // The clip's own rate times the speed: DarthVader gives 38400, and Backwards gives -48000,
        // where the sign carries the direction.
        EXPECT_FLOAT_EQ(frequency, 48000.0f * c.speed);

        size_t shifters = 0;
        // rfind with position 0 matches only at the start of the string, and the bool adds 0 or 1.
        // Duck counts 2.
        for (const auto& u : c.units) shifters += u.rfind("Pitch", 0) == 0;
        EXPECT_EQ(audio.GetPitchShifters().size(), shifters);
        if (shifters > 0) {  // index 0 is the first one installed
            // Compares the text up to the first comma, so "Pitch(2,2048)" is cut to "Pitch(2," and
            // the window size is left out. For Terminator this checks 0.6, the first of its two
            // shifters.
            EXPECT_EQ("Pitch(" + Format(audio.GetPitchShift(0)) + ",",
                      c.units[1].substr(0, c.units[1].find(',') + 1));
        }
        audio.StopPlaying();
    }
}

TEST_F(EffectCatalogueTest, OnlyTheFourChangingEffectsStepEveryFifteenthOfASecond) {
    for (const ChainCase& c : CHAINS) {
        host.audio->PrepareForPlay(c.effect);
        const std::string name = c.effect;
        // The other effects must report an interval of exactly 0, meaning they have no steps.
        const bool timed =
            name == "Overlord" || name == "Devil" || name == "Alien" || name == "LowBattery";
        EXPECT_FLOAT_EQ(host.audio->GetPlayingStepInterval(), timed ? 1.0f / 15.0f : 0.0f) << name;
    }
}

struct WarbleCase {
    const char* effect;
    float high;  // the first value set
    float low;
};

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EffectWarbleTest : public EffectCatalogueTest,
                         public ::testing::WithParamInterface<WarbleCase> {};

TEST_P(EffectWarbleTest, PitchAlternatesBetweenTwoExactValuesEveryStep) {
    const WarbleCase& c = GetParam();
    AudioEngine& audio = *host.audio;
    audio.PlayEffect(c.effect);
    EXPECT_EQ(audio.GetPitchShift(0), 1.0f);  // as installed, until the first step
    std::vector<float> perFrame;
    for (int i = 0; i < 40; ++i) {
        // The value is read after the frame has run, so perFrame[0] already holds the result of
        // the first step.
        host.Steps(1);
        perFrame.push_back(audio.GetPitchShift(0));
    }
    // First step in the next frame, then every 4 frames (1/15 s at 60 frames a second).
    for (int i = 0; i < 40; ++i) {
        // Frames 0 to 3 expect high, 4 to 7 low, 8 to 11 high again. Forty frames cover ten steps,
        // enough to show a drift in timing or value.
        const float expected = ((i / 4) % 2 == 0) ? c.high : c.low;
        EXPECT_EQ(perFrame[i], expected) << "frame " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectWarbleTest,
                         ::testing::Values(WarbleCase{"Devil", 0.95f, 0.85f},
                                           WarbleCase{"Overlord", 0.95f, 0.85f},
                                           WarbleCase{"Alien", 1.45f, 1.15f}),
                         [](const auto& info) { return std::string(info.param.effect); });

struct LowBatteryCase {
    int clipMs;
    unsigned int positionMs;
    float factor;
};

class EffectLowBatteryTest : public ::testing::TestWithParam<LowBatteryCase> {};

// Places the channel at a chosen position and calls the step by hand. No frames run, so the
// position cannot move between setting it and evaluating the curve.
TEST_P(EffectLowBatteryTest, SpeedFollowsTheCurveOfTheClipPosition) {
    const LowBatteryCase& c = GetParam();
    testsupport::TempDir dir;
    const auto clip = dir / "clip.wav";
    ASSERT_TRUE(aetest::WriteWav(clip, aetest::Sine(300, c.clipMs / 1000.0, 48000), 48000));
    EngineHost host;
    host.audio->Begin(clip.string(), -1);
    // The curve is measured against the clip's length, so a wrong length would make the expected
    // factors meaningless.
    ASSERT_EQ(host.audio->GetSoundLength(), static_cast<uint32_t>(c.clipMs));
    host.audio->PrepareForPlay("LowBattery");
    EXPECT_FLOAT_EQ(host.audio->GetFrequencyFactor(), 1.0f);
    host.audio->SetChannelsPosition(c.positionMs);
    ASSERT_EQ(host.audio->GetChannelPosition(0), c.positionMs);
    host.audio->OnPlayingStep();
    EXPECT_NEAR(host.audio->GetFrequencyFactor(), c.factor, 2e-6f);
    float frequency = 0;
    host.audio->GetChannel().GetFrequency(frequency);
    // The same tolerance as for the factor, in hertz: 48000 * 2e-6 is about 0.1.
    EXPECT_NEAR(frequency, 48000.0f * c.factor, 0.1f);
}

// Short clips follow 1 - 0.9 * (pos / length)^2, so halfway is 1 - 0.225 = 0.775. In the 4 s clip
// the first part ends at 2500 ms, and 1250 gives 1 - 0.5 * 0.25 = 0.875. At 3250, halfway through
// the last 1500 ms, it is 0.5 - 0.4 * 0.25 = 0.4.
INSTANTIATE_TEST_SUITE_P(Curve, EffectLowBatteryTest,
                         ::testing::Values(  // clip of 1.5 s or less: one parabola from 1 to 0.1
                             LowBatteryCase{1500, 0, 1.0f}, LowBatteryCase{1500, 750, 0.775f},
                             LowBatteryCase{1500, 1500, 0.1f}, LowBatteryCase{1000, 1000, 0.1f},
                             // longer: to 0.5 until 1.5 s before the end, then to 0.1 at the end
                             LowBatteryCase{4000, 0, 1.0f}, LowBatteryCase{4000, 1250, 0.875f},
                             LowBatteryCase{4000, 2500, 0.5f}, LowBatteryCase{4000, 3250, 0.4f},
                             LowBatteryCase{4000, 4000, 0.1f}));

TEST_F(EffectCatalogueTest, LowBatteryStartsAtFullSpeedAndOnlySlowsWhilePlaying) {
    AudioEngine& audio = *host.audio;
    audio.PlayEffect("LowBattery");
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 1.0f);
    host.Steps(1);
    EXPECT_NEAR(audio.GetFrequencyFactor(), 1.0f, 1e-3f);  // first step at position ~0
    float previous = audio.GetFrequencyFactor();
    bool stopped = false;
    audio.OnPlayStopped.Add([&] { stopped = true; });
    int frames = 0;
    // The cap of 1200 frames, 20 s at 60 a second, turns a stop that never comes into a failed
    // assertion instead of an endless loop.
    for (; !stopped && frames < 1200; ++frames) {
        host.Steps(1);
        // Leaves out the frame in which playback stops, so previous keeps the last factor seen
        // while the clip was still playing.
        if (stopped) break;
        // Equality is allowed because the factor holds still for the frames between two steps.
        EXPECT_LE(audio.GetFrequencyFactor(), previous + 1e-6f);
        previous = audio.GetFrequencyFactor();
    }
    ASSERT_TRUE(stopped);
    // The last step falls shortly before the end of the clip, so the factor comes close to the
    // final 0.1 without having to reach it.
    EXPECT_LT(previous, 0.2f);
    EXPECT_GT(previous, 0.09f);
    EXPECT_GT(frames, 120 * 1.3);  // a 2 s clip takes clearly longer than 2 s
}
