// The handle API: lifecycle, staleness, stealing, chains, and bad values to every setter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "mixer/MixerTestUtil.h"
#include "TestSupport.h"
#include "mixer/Mixer.h"

using namespace mixer;
using mixertest::OfflineMixer;

namespace {
// Drives the public handle API and checks the Result of each step, on mixers that render without a
// sound device. The tests cover the order of set-up around Init, handles that outlive what they
// refer to, the order of units in a group's chain, and setters given bad values. Handles are small
// copies that own nothing: once the object is released, stolen or ended, the remaining copies
// report an error. The checks on refused values read the setting again to see that it kept its old
// value.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
}  // namespace

TEST(MixerResult, EveryResultHasItsOwnText) {
    std::set<std::string> texts;
    // Relies on the Result values running from 0 without gaps and on Unsupported being the last
    // one. A value added after it would not be checked until this bound moves.
    for (int r = 0; r <= static_cast<int>(Result::Unsupported); ++r) {
        const std::string t = ResultString(static_cast<Result>(r));
        EXPECT_FALSE(t.empty());
        texts.insert(t);
    }
    // A set keeps equal strings once, so two results sharing a text would leave it one short.
    EXPECT_EQ(texts.size(), static_cast<size_t>(Result::Unsupported) + 1);
}

TEST(MixerSystem, FormatAndOutputOnlyBeforeInitAndOnlyValidValues) {
    System s;
    ASSERT_EQ(System::Create(s), Result::Ok);
    int rate = 0, raw = -1;
    SpeakerMode mode{};
    ASSERT_EQ(s.GetSoftwareFormat(rate, mode, raw), Result::Ok);
    EXPECT_EQ(rate, 48000);
    // 7999 and 192001 sit just outside the accepted rates, while 0 and -1 catch a missing check
    // for nonsense values.
    for (int bad : {0, -1, 7999, 192001})
        EXPECT_EQ(s.SetSoftwareFormat(bad, SpeakerMode::Mono, 0), Result::InvalidParameter) << bad;
    EXPECT_EQ(s.SetSoftwareFormat(16000, SpeakerMode::Mono, 2), Result::InvalidParameter);
    // The cast produces a value the enum's type does not rule out, so the setter has to check it
    // at run time.
    EXPECT_EQ(s.SetSoftwareFormat(16000, static_cast<SpeakerMode>(6), 0), Result::InvalidParameter);
    EXPECT_EQ(s.SetDSPBufferSize(10, 4), Result::InvalidParameter);
    EXPECT_EQ(s.SetDSPBufferSize(512, 1), Result::InvalidParameter);
    ASSERT_EQ(s.GetSoftwareFormat(rate, mode, raw), Result::Ok);
    EXPECT_EQ(rate, 48000);  // refused values left it alone

    ChannelGroup g;
    // Before Init, calls that need a running mixer fail with NotInitialized, and the group handle
    // stays unbound.
    EXPECT_EQ(s.CreateChannelGroup("x", g), Result::NotInitialized);
    EXPECT_EQ(s.Update(), Result::NotInitialized);
    // A refused Init leaves the system uninitialised: the setters below still succeed, and so does
    // the second Init.
    EXPECT_EQ(s.Init(0, INIT_NORMAL, nullptr), Result::InvalidParameter);

    ASSERT_EQ(s.SetSoftwareFormat(16000, SpeakerMode::Mono, 0), Result::Ok);
    ASSERT_EQ(s.SetOutput(OutputType::NoSoundNrt), Result::Ok);
    ASSERT_EQ(s.SetDSPBufferSize(256, 2), Result::Ok);
    ASSERT_EQ(s.Init(32, INIT_THREAD_UNSAFE, nullptr), Result::Ok);
    // 22050 is an acceptable rate, so this refusal is about the moment and not the value. From
    // Init on, the format and output are fixed; the getters below still report 16000 and 256 by 2.
    EXPECT_EQ(s.SetSoftwareFormat(22050, SpeakerMode::Mono, 0), Result::AlreadyInitialized);
    EXPECT_EQ(s.SetOutput(OutputType::NoSound), Result::AlreadyInitialized);
    EXPECT_EQ(s.Init(32, INIT_NORMAL, nullptr), Result::AlreadyInitialized);
    unsigned len = 0;
    int count = 0;
    ASSERT_EQ(s.GetDSPBufferSize(len, count), Result::Ok);
    EXPECT_EQ(len, 256u);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(s.GetSoftwareFormat(rate, mode, raw), Result::Ok);
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(mode, SpeakerMode::Mono);

    ASSERT_EQ(s.CreateChannelGroup("1000", g), Result::Ok);
    std::string name;
    ASSERT_EQ(g.GetName(name), Result::Ok);
    EXPECT_EQ(name, "1000");
    // Release empties only the handle it is called on. The copy still carries the old identity, so
    // it must be found stale by lookup, and so must the group that belonged to the system.
    System copy = s;
    ASSERT_EQ(s.Release(), Result::Ok);
    EXPECT_FALSE(s);
    EXPECT_EQ(copy.Update(), Result::InvalidHandle);
    EXPECT_EQ(copy.Release(), Result::InvalidHandle);
    EXPECT_EQ(g.GetName(name), Result::InvalidHandle);
}

TEST(MixerSystem, ReleasingTheSystemMakesEveryHandleStale) {
    testsupport::TempDir dir;
    const auto path = (dir / "a.wav").string();
    ASSERT_TRUE(mixertest::WriteWav(path, mixertest::Sine(440, 48000, 4800), 48000, 1));
    // Held by pointer so that the mixer can be destroyed in the middle of the test while the
    // handles below live on.
    auto m = std::make_unique<OfflineMixer>();
    Sound sound = m->Load(path);
    Channel ch = m->Play(sound);
    DSP echo;
    ASSERT_EQ(m->system.CreateDSPByType(DspType::Echo, echo), Result::Ok);
    // Copied out because m->master disappears together with the mixer.
    ChannelGroup master = m->master;
    m.reset();
    // Starts as true so that the check below proves IsPlaying writes false even when it fails.
    bool playing = true;
    unsigned ms = 0;
    float f = 0;
    int n = 0;
    EXPECT_EQ(ch.IsPlaying(playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(sound.GetLength(ms), Result::InvalidHandle);
    EXPECT_EQ(echo.GetParameterFloat(ECHO_DELAY, f), Result::InvalidHandle);
    EXPECT_EQ(master.GetNumDSPs(n), Result::InvalidHandle);
    // A handle that was never bound gives the same answer as a stale one.
    Channel null;
    EXPECT_EQ(null.SetPaused(true), Result::InvalidHandle);
}

TEST(MixerSystem, StaleHandlesAreDetectedAfterReleaseEndAndSteal) {
    testsupport::TempDir dir;
    const auto path = (dir / "a.wav").string();
    ASSERT_TRUE(mixertest::WriteWav(path, mixertest::Sine(440, 48000, 2400), 48000, 1));  // 50 ms
    OfflineMixer m;
    Sound sound = m.Load(path);

    // Ended by itself: InvalidHandle, quietly.
    Channel once = m.Play(sound);
    // Renders past the 50 ms of sound, after which the channel has ended and its handle is no
    // longer valid.
    m.UntilSilent();
    bool playing = true;
    EXPECT_EQ(once.IsPlaying(playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(once.SetVolume(0.5f), Result::InvalidHandle);

    // More plays than virtual channels: the oldest is stolen.
    System small;
    ASSERT_EQ(System::Create(small), Result::Ok);
    ASSERT_EQ(small.SetOutput(OutputType::NoSoundNrt), Result::Ok);
    // Only two channels, so the third of the plays below has to take one that is in use.
    ASSERT_EQ(small.Init(2, INIT_NORMAL, nullptr), Result::Ok);
    Sound s2;
    ASSERT_EQ(small.CreateSound(path, MODE_DEFAULT, s2), Result::Ok);
    Channel a, b, c;
    // All three start paused, so none can end by itself and free a channel; a is the oldest when c
    // needs room.
    ASSERT_EQ(small.PlaySound(s2, {}, true, a), Result::Ok);
    ASSERT_EQ(small.PlaySound(s2, {}, true, b), Result::Ok);
    ASSERT_EQ(small.PlaySound(s2, {}, true, c), Result::Ok);
    // Losing a channel to a newer play has its own result, distinct from the InvalidHandle of one
    // that ended or whose sound was released.
    EXPECT_EQ(a.SetPaused(false), Result::ChannelStolen);
    EXPECT_EQ(b.SetPaused(false), Result::Ok);
    EXPECT_EQ(c.SetPaused(false), Result::Ok);
    int n = 0;
    ASSERT_EQ(small.GetChannelsPlaying(n), Result::Ok);
    EXPECT_EQ(n, 2);

    // Released sound: its handle is stale, its channels stop.
    Channel d;
    // Both channels are still taken by b and c, so this play steals one as well.
    ASSERT_EQ(small.PlaySound(s2, {}, false, d), Result::Ok);
    // Release clears s2 itself; the copy keeps the old identity and is what the stale checks need.
    Sound copy = s2;
    ASSERT_EQ(s2.Release(), Result::Ok);
    unsigned ms = 0;
    EXPECT_EQ(copy.GetLength(ms), Result::InvalidHandle);
    EXPECT_EQ(copy.Release(), Result::InvalidHandle);
    EXPECT_EQ(d.IsPlaying(playing), Result::InvalidHandle);
    Channel e;
    EXPECT_EQ(small.PlaySound(copy, {}, false, e), Result::InvalidHandle);
    // Nothing is asserted here: the updates only have to get through now that the sound is gone.
    for (int i = 0; i < 4; ++i) small.Update();
    small.Release();

    // Released unit.
    DSP unit;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Flange, unit), Result::Ok);
    DSP unitCopy = unit;
    ASSERT_EQ(unit.Release(), Result::Ok);
    float v = 0;
    EXPECT_EQ(unitCopy.GetParameterFloat(FLANGE_MIX, v), Result::InvalidHandle);
    DSP fresh;  // a new unit reuses the slot, never the old handle's identity
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Flange, fresh), Result::Ok);
    // 10 is a valid mix, as the next line shows, so only the stale handle explains the refusal.
    // Were it accepted, an old handle would silently change somebody else's unit.
    EXPECT_EQ(unitCopy.SetParameterFloat(FLANGE_MIX, 10), Result::InvalidHandle);
    EXPECT_EQ(fresh.SetParameterFloat(FLANGE_MIX, 10), Result::Ok);
}

TEST(MixerChannelGroup, ChainIndicesHeadTailAndErrors) {
    OfflineMixer m;
    ChannelGroup g;
    ASSERT_EQ(m.system.CreateChannelGroup("1000", g), Result::Ok);
    DSP a, b, c;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Echo, a), Result::Ok);
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Flange, b), Result::Ok);
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Fft, c), Result::Ok);
    ASSERT_EQ(g.AddDSP(ChannelGroup::DSP_HEAD, a), Result::Ok);
    ASSERT_EQ(g.AddDSP(ChannelGroup::DSP_HEAD, b), Result::Ok);    // b a
    ASSERT_EQ(g.AddDSP(ChannelGroup::DSP_TAIL, c), Result::Ok);    // b a c
    // A unit can sit in one chain at a time: adding it again fails in its own group and in any
    // other, here the master.
    EXPECT_EQ(g.AddDSP(0, a), Result::DspInUse);
    EXPECT_EQ(m.master.AddDSP(0, a), Result::DspInUse);
    int n = 0;
    ASSERT_EQ(g.GetNumDSPs(n), Result::Ok);
    EXPECT_EQ(n, 3);
    DSP at;
    ASSERT_EQ(g.GetDSP(0, at), Result::Ok);
    EXPECT_EQ(at, b);
    ASSERT_EQ(g.GetDSP(2, at), Result::Ok);
    EXPECT_EQ(at, c);
    EXPECT_EQ(g.GetDSP(3, at), Result::InvalidParameter);
    // Removing through the wrong group must not detach the unit; the removal from g right after
    // still finds it.
    EXPECT_EQ(m.master.RemoveDSP(a), Result::DspNotFound);
    ASSERT_EQ(g.RemoveDSP(a), Result::Ok);
    EXPECT_EQ(g.RemoveDSP(a), Result::DspNotFound);
    // A unit that is in no chain, so the two refusals below come from the index alone. With b and
    // c left, the insert positions are 0, 1 and 2, one more than GetDSP accepts, because adding at
    // the end is allowed.
    DSP d;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::SfxReverb, d), Result::Ok);
    EXPECT_EQ(g.AddDSP(3, d), Result::InvalidParameter);  // only 0..2 now
    EXPECT_EQ(g.AddDSP(-2, d), Result::InvalidParameter);
    ASSERT_EQ(c.Release(), Result::Ok);  // released while in the chain: leaves it
    ASSERT_EQ(g.GetNumDSPs(n), Result::Ok);
    EXPECT_EQ(n, 1);
    DspType type{};
    ASSERT_EQ(b.GetType(type), Result::Ok);
    EXPECT_EQ(type, DspType::Flange);
    DSP bad;
    // Neither type can be built from its type alone; a custom unit is made with CreateDSP and a
    // description, as in the next test.
    EXPECT_EQ(m.system.CreateDSPByType(DspType::Custom, bad), Result::InvalidParameter);
    EXPECT_EQ(m.system.CreateDSPByType(DspType::Unknown, bad), Result::InvalidParameter);
    // Renders with the changed chain; it only has to run, after one unit was removed and another
    // released while attached.
    m.Blocks(3);
}

// Units added one by one at the head run in the order they were added.
TEST(MixerChannelGroup, UnitsAddedAtTheHeadProcessInTheOrderAdded) {
    OfflineMixer m;
    ChannelGroup g;
    ASSERT_EQ(m.system.CreateChannelGroup("1000", g), Result::Ok);
    std::vector<int> order;
    struct Tag {
        std::vector<int>* order;
        int id;
    };
    // The callback captures nothing and finds its tag through userData, so one function serves all
    // three units.
    auto cb = [](DspState* s, const float*, float*, unsigned, int, int*) {
        auto* t = static_cast<Tag*>(s->userData);
        t->order->push_back(t->id);
        return Result::Ok;
    };
    Tag tags[3] = {{&order, 1}, {&order, 2}, {&order, 3}};
    // By reference, because each unit keeps the address of its tag; a copy would be gone by the
    // time the block is rendered.
    for (auto& t : tags) {
        DspDescription desc{};
        desc.read = cb;
        desc.userData = &t;
        DSP d;
        ASSERT_EQ(m.system.CreateDSP(desc, d), Result::Ok);
        // Each insert pushes the earlier units back, so the chain reads 3, 2, 1 from index 0. The
        // expected 1, 2, 3 therefore means that processing goes from the highest index down to 0.
        ASSERT_EQ(g.AddDSP(ChannelGroup::DSP_HEAD, d), Result::Ok);
    }
    // A single block calls each unit once, which is why exactly three entries are expected.
    m.Blocks(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// NaN, infinities and out-of-range values are refused and leave the old value in place.
TEST(MixerInvalidInput, EveryUnitParameterRefusesBadValuesAndKeepsItsState) {
    OfflineMixer m;
    struct Case {
        DspType type;
        int index;
        float below, above;  // just outside the range; NaN for no such side
    };
    // Where a parameter has a second rule, the values break only the range: 128 and 8192 are
    // powers of two, so the pitch shifter must refuse them for their size.
    const Case cases[] = {
        {DspType::PitchShift, PITCHSHIFT_PITCH, 0.49f, 2.01f},
        {DspType::PitchShift, PITCHSHIFT_FFTSIZE, 128.0f, 8192.0f},
        {DspType::PitchShift, PITCHSHIFT_OVERLAP, 0.5f, 33.0f},
        {DspType::PitchShift, PITCHSHIFT_MAXCHANNELS, -1.0f, 17.0f},
        {DspType::Echo, ECHO_DELAY, 0.5f, 5001.0f},
        {DspType::Echo, ECHO_FEEDBACK, -1.0f, 101.0f},
        {DspType::Echo, ECHO_DRYLEVEL, -81.0f, 11.0f},
        {DspType::Echo, ECHO_WETLEVEL, -81.0f, 11.0f},
        {DspType::Flange, FLANGE_MIX, -1.0f, 101.0f},
        {DspType::Flange, FLANGE_DEPTH, 0.0f, 1.01f},
        {DspType::Flange, FLANGE_RATE, -0.1f, 20.1f},
        {DspType::SfxReverb, SFXREVERB_DECAYTIME, 99.0f, 20001.0f},
        {DspType::SfxReverb, SFXREVERB_EARLYDELAY, -1.0f, 301.0f},
        {DspType::SfxReverb, SFXREVERB_LATEDELAY, -1.0f, 101.0f},
        {DspType::SfxReverb, SFXREVERB_HFREFERENCE, 19.0f, 20001.0f},
        {DspType::SfxReverb, SFXREVERB_HFDECAYRATIO, 9.0f, 101.0f},
        {DspType::SfxReverb, SFXREVERB_DIFFUSION, -1.0f, 101.0f},
        {DspType::SfxReverb, SFXREVERB_DENSITY, -1.0f, 101.0f},
        {DspType::SfxReverb, SFXREVERB_LOWSHELFFREQUENCY, 19.0f, 1001.0f},
        {DspType::SfxReverb, SFXREVERB_LOWSHELFGAIN, -37.0f, 13.0f},
        {DspType::SfxReverb, SFXREVERB_HIGHCUT, 19.0f, 20001.0f},
        {DspType::SfxReverb, SFXREVERB_EARLYLATEMIX, -1.0f, 101.0f},
        {DspType::SfxReverb, SFXREVERB_WETLEVEL, -81.0f, 21.0f},
        {DspType::SfxReverb, SFXREVERB_DRYLEVEL, -81.0f, 21.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " index " << c.index);
        // A new unit for each case, so the value read first is the default and nothing carries
        // over between cases.
        DSP d;
        ASSERT_EQ(m.system.CreateDSPByType(c.type, d), Result::Ok);
        float before = 0;
        ASSERT_EQ(d.GetParameterFloat(c.index, before), Result::Ok);
        for (float bad : {NaN, Inf, -Inf, c.below, c.above})
            EXPECT_EQ(d.SetParameterFloat(c.index, bad), Result::InvalidParameter) << bad;
        EXPECT_EQ(d.SetParameterInt(c.index, 1), Result::InvalidParameter);  // wrong kind
        float after = 0;
        ASSERT_EQ(d.GetParameterFloat(c.index, after), Result::Ok);
        EXPECT_EQ(after, before);
        int count = 0;
        ASSERT_EQ(d.GetNumParameters(count), Result::Ok);
        // The count itself is the first index past the last parameter.
        EXPECT_EQ(d.SetParameterFloat(count, 1.0f), Result::InvalidParameter);
        EXPECT_EQ(d.SetParameterFloat(-1, 1.0f), Result::InvalidParameter);
        ASSERT_EQ(d.Release(), Result::Ok);
    }
    // FFT sizes must be powers of two.
    DSP p;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::PitchShift, p), Result::Ok);
    // 1000 lies inside the range but is no power of two, and 2048.5 is not even whole, so it must
    // not be rounded to the valid 2048.
    EXPECT_EQ(p.SetParameterFloat(PITCHSHIFT_FFTSIZE, 1000.0f), Result::InvalidParameter);
    EXPECT_EQ(p.SetParameterFloat(PITCHSHIFT_FFTSIZE, 2048.5f), Result::InvalidParameter);
    EXPECT_EQ(p.SetParameterFloat(PITCHSHIFT_FFTSIZE, 2048.0f), Result::Ok);
    DSP fft;
    ASSERT_EQ(m.system.CreateDSPByType(DspType::Fft, fft), Result::Ok);
    int before = 0;
    ASSERT_EQ(fft.GetParameterInt(FFT_WINDOWSIZE, before), Result::Ok);
    // Each value breaks a rule of its own: 64 and 32768 are powers of two outside the range, 3000
    // is inside it but no power of two, and 0 and -4096 are not positive.
    for (int bad : {0, 64, 3000, 32768, -4096})
        EXPECT_EQ(fft.SetParameterInt(FFT_WINDOWSIZE, bad), Result::InvalidParameter) << bad;
    for (int bad : {-1, 6})
        EXPECT_EQ(fft.SetParameterInt(FFT_WINDOWTYPE, bad), Result::InvalidParameter) << bad;
    // 4096 would be a sensible size, but the parameter is an integer and the float setter must not
    // convert it.
    EXPECT_EQ(fft.SetParameterFloat(FFT_WINDOWSIZE, 4096.0f), Result::InvalidParameter);
    int after = 0;
    ASSERT_EQ(fft.GetParameterInt(FFT_WINDOWSIZE, after), Result::Ok);
    EXPECT_EQ(after, before);
    const void* data = nullptr;
    // Neither parameter holds a data block, so both calls are refused, on an integer parameter and
    // on a float one.
    EXPECT_EQ(fft.GetParameterData(FFT_WINDOWSIZE, &data, nullptr), Result::InvalidParameter);
    EXPECT_EQ(p.GetParameterData(0, &data, nullptr), Result::InvalidParameter);
}

TEST(MixerInvalidInput, ChannelSettersRefuseBadValuesAndKeepTheirState) {
    testsupport::TempDir dir;
    const auto path = (dir / "a.wav").string();
    ASSERT_TRUE(mixertest::WriteWav(path, mixertest::Sine(440, 48000, 48000), 48000, 1));
    OfflineMixer m;
    // Started paused, so the position is still 0 when it is read back. The sound has 48000 frames
    // at 48 kHz, which is 1000 ms, and that makes 1001 the first position past its end.
    Channel ch = m.Play(m.Load(path), true);
    for (float bad : {NaN, Inf, -Inf, 1e9f, -1e9f}) EXPECT_EQ(ch.SetFrequency(bad), Result::InvalidParameter);
    for (float bad : {NaN, Inf, -Inf, -0.1f, 17.0f}) EXPECT_EQ(ch.SetVolume(bad), Result::InvalidParameter);
    EXPECT_EQ(ch.SetLoopCount(-2), Result::InvalidParameter);
    EXPECT_EQ(ch.SetPosition(1001), Result::InvalidParameter);
    float f = 0, v = 0;
    // Loops and position start at 9 so that the zeros expected below must come from the getters.
    int loops = 9;
    unsigned pos = 9;
    ASSERT_EQ(ch.GetFrequency(f), Result::Ok);
    ASSERT_EQ(ch.GetVolume(v), Result::Ok);
    ASSERT_EQ(ch.GetLoopCount(loops), Result::Ok);
    ASSERT_EQ(ch.GetPosition(pos), Result::Ok);
    EXPECT_EQ(f, 48000.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(pos, 0u);
    // A negative frequency is valid and plays backwards, so -1e9 was refused above for its size
    // and not for its sign.
    EXPECT_EQ(ch.SetFrequency(-48000.0f), Result::Ok);
    EXPECT_EQ(ch.SetPosition(1000), Result::Ok);  // the very end is a valid start backwards
}
