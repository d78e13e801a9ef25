// The audio engine's lifecycle, events, feeds and failure handling, driven frame by frame with
// the mixer in step with the frame clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioEngineTestSupport.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"

using aetest::EngineHost;

namespace {

constexpr int RATE = 48000;

// Gives each test its own engine host, stepped by hand, and a folder for its clips. The member
// order matters: `audio` is bound through `host`, and `host` is destroyed before the folder its
// clips lie in.
class AudioEngineTest : public ::testing::Test {
protected:
    // A sine clip of the given length in the temp folder.
    std::string Clip(double seconds, double hz = 1000.0, int rate = RATE,
                     const std::string& name = "clip.wav") {
        // A test that needs two clips must name them apart, as the second would otherwise
        // overwrite the first.
        const auto path = dir / name;
        EXPECT_TRUE(aetest::WriteWav(path, aetest::Sine(hz, seconds, rate), rate));
        return path.string();
    }

    testsupport::TempDir dir;
    EngineHost host;
    AudioEngine& audio = *host.audio;
};

// Records the play events in the order they are raised, each with its frame number. A start keeps
// the clip's length in `a`; a tick keeps the position in `a` and the length in `b`; a stop has no
// numbers.
struct EventLog {
    struct Entry {
        std::string what;
        int64_t frame;
        uint32_t a = 0, b = 0;
        float factor = 0;
    };
    std::vector<Entry> entries;
    void Attach(AudioEngine& audio) {
        audio.OnPlayStarted.Add([this](uint32_t length, float f) {
            entries.push_back({"started", engine::Time::frameCount(), length, 0, f});
        });
        audio.OnPlayTick.Add([this](uint32_t pos, uint32_t length, float f) {
            entries.push_back({"tick", engine::Time::frameCount(), pos, length, f});
        });
        audio.OnPlayStopped.Add([this] {
            entries.push_back({"stopped", engine::Time::frameCount()});
        });
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [&](const Entry& e) { return e.what == what; }));
    }
    // The pointer leads into `entries`, so it holds only until another event is appended; null
    // when no such event came.
    const Entry* First(const std::string& what) const {
        for (const Entry& e : entries)
            if (e.what == what) return &e;
        return nullptr;
    }
};

// Ids in chain order. Comparing two lists tells a chain that was kept from one that was rebuilt
// with new units.
std::vector<mixer::HandleId> UnitIds(const AudioEngine& audio) {
    std::vector<mixer::HandleId> ids;
    for (const auto& d : audio.GetInstalledDSPs()) ids.push_back(d.dsp.id);
    return ids;
}

// Starts as Unknown so that a query that sets nothing cannot pass for the expected type.
mixer::DspType TypeOf(const mixer::DSP& dsp) {
    mixer::DspType type = mixer::DspType::Unknown;
    dsp.GetType(type);
    return type;
}

}  // namespace

// ---- Mixer set-up ----------------------------------------------------------------------------

struct RateCase {
    int asked;
    // Expected from the engine and from the mixer alike; the test asks both.
    int reported;
};

class AudioEngineRateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(AudioEngineRateTest, BeginRunsTheMixerMonoAtTheAskedRateOrItsDefault) {
    EngineHost host;
    host.audio->Begin("", GetParam().asked);
    ASSERT_TRUE(host.audio->IsInitialized());
    EXPECT_EQ(host.audio->GetSampleRate(), GetParam().reported);
    EXPECT_EQ(host.audio->GetSamplingFrequency(), GetParam().reported);
    int rate = 0, raw = -1;
    // Starts as Stereo, so the Mono check below passes only if the query really wrote a value.
    mixer::SpeakerMode mode = mixer::SpeakerMode::Stereo;
    host.audio->GetSystem().GetSoftwareFormat(rate, mode, raw);
    EXPECT_EQ(rate, GetParam().reported);
    EXPECT_EQ(mode, mixer::SpeakerMode::Mono);
    EXPECT_GT(host.audio->GetBufferSizeInSamples(), 0);
    host.audio->End();
    EXPECT_FALSE(host.audio->IsInitialized());
}

INSTANTIATE_TEST_SUITE_P(Rates, AudioEngineRateTest,
                         ::testing::Values(RateCase{16000, 16000}, RateCase{22050, 22050},
                                           RateCase{-1, mixer::System::DEFAULT_SAMPLE_RATE},
                                           RateCase{0, mixer::System::DEFAULT_SAMPLE_RATE},
                                           // refused by the mixer: its default stays
                                           RateCase{1000, mixer::System::DEFAULT_SAMPLE_RATE},
                                           RateCase{500000, mixer::System::DEFAULT_SAMPLE_RATE}));

// Looks at the group of the first unit in the chain. No capture listener is registered here, since
// that would put a unit on the master group in front of it.
TEST_F(AudioEngineTest, TheChainGoesOnTheFirstOfTheNumberedGroups) {
    audio.Begin(Clip(0.5), -1);
    audio.PrepareForPlay("Helium");
    ASSERT_FALSE(audio.GetInstalledDSPs().empty());
    std::string name;
    audio.GetInstalledDSPs()[0].channelGroup.GetName(name);
    EXPECT_EQ(name, "1000");
}

// The second call asks for 48000 while the mixer runs at 16000. The system id and rate must stay,
// while the clip's length goes from 500 to 1250 ms and its own rate becomes 22050.
TEST_F(AudioEngineTest, ASecondBeginKeepsTheMixerAndOnlyLoadsTheNewClip) {
    audio.Begin(Clip(0.5, 1000, 16000, "a.wav"), 16000);
    const mixer::HandleId system = audio.GetSystem().id;
    EXPECT_EQ(audio.GetSoundLength(), 500u);
    audio.Begin(Clip(1.25, 1000, 22050, "b.wav"), 48000);
    EXPECT_EQ(audio.GetSystem().id, system);
    EXPECT_EQ(audio.GetSampleRate(), 16000);
    EXPECT_EQ(audio.GetSoundLength(), 1250u);
    EXPECT_FLOAT_EQ(audio.GetSoundFrequency(), 22050.0f);
}

TEST_F(AudioEngineTest, AMissingClipInitialisesTheMixerAndPlaysNothing) {
    EventLog log;
    log.Attach(audio);
    audio.Begin((dir / "missing.wav").string(), -1);
    EXPECT_TRUE(audio.IsInitialized());
    EXPECT_FALSE(audio.IsSoundLoaded());
    audio.PlayEffect("Helium");
    // Ten frames give a late event time to show up, not just one raised during the call.
    host.Steps(10);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(audio.IsPlaying());
}

// Goes through two idle states in turn: no mixer at all, then a mixer with a clip loaded but no
// channel. The log stays attached across both, so a stray stop from either fails the last check.
TEST_F(AudioEngineTest, CallsWithoutAMixerOrWithNothingPlayingDoNothing) {
    EventLog log;
    log.Attach(audio);
    audio.End();  // never begun
    audio.PlayEffect("Helium");
    audio.StopPlaying();
    EXPECT_FALSE(audio.IsInitialized());
    EXPECT_FALSE(audio.IsPlaying());
    EXPECT_EQ(audio.GetChannelPosition(0), 0u);
    audio.Begin(Clip(0.5), -1);
    audio.StopPlaying();
    host.Steps(5);
    EXPECT_TRUE(log.entries.empty());
}

// ---- Events ----------------------------------------------------------------------------------

TEST_F(AudioEngineTest, StartTicksAndStopFollowTheClipFrameByFrame) {
    audio.Begin(Clip(1.0), -1);
    EventLog log;
    log.Attach(audio);
    // Taken before the play, because the first tick is raised inside PlayEffect and must carry
    // this very number.
    const int64_t played = host.frame();
    audio.PlayEffect("Helium");
    ASSERT_EQ(log.entries.size(), 2u);  // the start and the first tick, at once
    EXPECT_EQ(log.entries[0].what, "started");
    EXPECT_EQ(log.entries[0].a, 1000u);
    EXPECT_FLOAT_EQ(log.entries[0].factor, 1.0f);
    EXPECT_EQ(log.entries[1].what, "tick");
    EXPECT_EQ(log.entries[1].a, 0u);

    // The clip needs 60 frames; the other 30 leave room for a second stop or a late tick that must
    // not come.
    host.Steps(90);
    const EventLog::Entry* stopped = log.First("stopped");
    ASSERT_NE(stopped, nullptr);
    // 1 s of clip is 60 frames; the end is mixed a block later and noticed the frame after.
    EXPECT_GE(stopped->frame - played, 60);
    EXPECT_LE(stopped->frame - played, 64);
    EXPECT_EQ(log.Count("stopped"), 1);

    int k = 0;
    for (const auto& e : log.entries) {
        if (e.what != "tick") continue;
        // Tick 3, for example, must come exactly 36 frames after the play with a position near 600
        // ms. Only the position has a tolerance, not the frame.
        EXPECT_EQ(e.frame, played + 12 * k) << "tick " << k;  // every 0.2 s = 12 frames
        EXPECT_NEAR(static_cast<double>(e.a), 200.0 * k, 25.0) << "tick " << k;
        EXPECT_EQ(e.b, 1000u);
        EXPECT_LT(e.frame, stopped->frame);
        ++k;
    }
    // The sixth tick falls on frame 60, when the clip is over but its end has not been announced
    // yet, so it still counts.
    EXPECT_EQ(k, 6);  // 0, 0.2 ... 1.0 s
}

// With listeners for start and stop only, the number of routines must not grow. The stop must
// still arrive, which shows that noticing the end does not depend on the tick routine.
TEST_F(AudioEngineTest, WithoutTickListenersNoTickRoutineRuns) {
    audio.Begin(Clip(0.5), -1);
    int started = 0, stopped = 0;
    audio.OnPlayStarted.Add([&](uint32_t, float) { ++started; });
    audio.OnPlayStopped.Add([&] { ++stopped; });
    const size_t routinesBefore = host.world->routines().Count();
    audio.PlayEffect("Helium");
    EXPECT_EQ(host.world->routines().Count(), routinesBefore);
    // The clip lasts 30 frames, which leaves ten for its end to be noticed.
    host.Steps(40);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
}

TEST_F(AudioEngineTest, StopPlayingIsAnnouncedInTheNextFrame) {
    audio.Begin(Clip(2.0), -1);
    EventLog log;
    log.Attach(audio);
    audio.PlayEffect("Helium");
    host.Steps(10);
    const int64_t stoppedAt = host.frame();
    audio.StopPlaying();
    // The call itself raises nothing; the event belongs to the next frame.
    EXPECT_EQ(log.Count("stopped"), 0);
    host.Steps(1);
    ASSERT_EQ(log.Count("stopped"), 1);
    EXPECT_EQ(log.First("stopped")->frame, stoppedAt + 1);
    const int ticks = log.Count("tick");
    // At one tick every 12 frames, 30 more frames would add at least two if the routine were still
    // running.
    host.Steps(30);
    EXPECT_EQ(log.Count("tick"), ticks);  // the tick routine ended with the play
    EXPECT_EQ(log.Count("stopped"), 1);
}

TEST_F(AudioEngineTest, EndDuringPlaybackAnnouncesTheStopOnce) {
    audio.Begin(Clip(2.0), -1);
    EventLog log;
    log.Attach(audio);
    audio.PlayEffect("Devil");
    host.Steps(10);
    audio.End();
    // Checked before any step: End raises the stop itself, where StopPlaying leaves it to the
    // following frame.
    EXPECT_EQ(log.Count("stopped"), 1);
    EXPECT_FALSE(audio.IsInitialized());
    host.Steps(5);
    // Straight back to a new mixer, as the video flow does: no second stop either.
    audio.Begin(Clip(2.0), 16000);
    host.Steps(5);
    EXPECT_EQ(log.Count("stopped"), 1);
}

// StopPlaying leaves its announcement to the next frame, but here the mixer is ended and begun
// again before that frame comes. The waiting stop must be neither lost nor raised twice.
TEST_F(AudioEngineTest, StopThenEndInOneFrameStillAnnouncesTheStop) {
    audio.Begin(Clip(2.0), -1);
    EventLog log;
    log.Attach(audio);
    audio.PlayEffect("Devil");
    host.Steps(10);
    audio.StopPlaying();
    audio.RemoveEffect();
    audio.End();
    audio.Begin(Clip(2.0), 16000);
    host.Steps(2);
    EXPECT_EQ(log.Count("stopped"), 1);
}

// ---- Chain lifetime --------------------------------------------------------------------------

TEST_F(AudioEngineTest, TheChainIsRemovedThreeSecondsAfterTheEnd) {
    audio.Begin(Clip(0.5), -1);
    // Stays -1 until the stop is heard. The loop below gives up at frame 200, so a stop that never
    // comes fails the test and does not hang it.
    int64_t stoppedAt = -1;
    audio.OnPlayStopped.Add([&] { stoppedAt = engine::Time::frameCount(); });
    audio.PlayEffect("Devil");
    // At three quarters speed the 0.5 s clip lasts about 0.67 s, or 40 frames, well inside the
    // limit of the loop.
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 0.75f);
    while (stoppedAt < 0 && host.frame() < 200) host.Steps(1);
    ASSERT_GE(stoppedAt, 0);
    EXPECT_TRUE(audio.IsRemovalPending());
    host.Steps(179);  // 3 s are 180 frames; the units keep sounding meanwhile
    EXPECT_TRUE(audio.IsRemovalPending());
    ASSERT_NE(audio.GetCurrentEffect(), nullptr);
    EXPECT_EQ(*audio.GetCurrentEffect(), "Devil");
    EXPECT_NE(audio.GetSpectrumData(), nullptr);
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 0.75f);
    // This is the 180th frame after the stop, the one in which the removal is due.
    host.Steps(1);
    EXPECT_FALSE(audio.IsRemovalPending());
    EXPECT_EQ(audio.GetCurrentEffect(), nullptr);
    EXPECT_EQ(audio.GetSpectrumData(), nullptr);
    EXPECT_TRUE(audio.GetInstalledDSPs().empty());
    EXPECT_TRUE(audio.GetPitchShifters().empty());
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 1.0f);
    // The engine could empty its own list and still leave units in the mixer, so the master group
    // is asked as well. Starting at -1 means only a count really written as 0 passes.
    int units = -1;
    mixer::ChannelGroup master;
    audio.GetSystem().GetMasterChannelGroup(master);
    master.GetNumDSPs(units);
    EXPECT_EQ(units, 0);
}

TEST_F(AudioEngineTest, RemoveEffectPutsVolumeAndSpeedBack) {
    audio.Begin(Clip(2.0), -1);
    audio.PrepareForPlay("Squirrel");
    audio.SetVolume(0.25f);
    // The same channel is read before and after the removal, so the test also shows that
    // RemoveEffect resets the channel and does not drop it.
    const mixer::Channel channel = audio.GetChannel();
    float volume = 0, frequency = 0;
    channel.GetVolume(volume);
    channel.GetFrequency(frequency);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    // Squirrel plays at double speed, which is the clip's 48000 Hz raised to 96000.
    EXPECT_FLOAT_EQ(frequency, 2.0f * RATE);
    audio.RemoveEffect();
    channel.GetVolume(volume);
    channel.GetFrequency(frequency);
    EXPECT_FLOAT_EQ(volume, 1.0f);
    EXPECT_FLOAT_EQ(frequency, static_cast<float>(RATE));
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 1.0f);
}

// PrepareForPlay leaves a complete chain and a paused channel. Playing the same effect must take
// up both, so the channel handle and the unit ids have to be equal before and after.
TEST_F(AudioEngineTest, PlayingThePreparedEffectResumesItsChannelAndChain) {
    audio.Begin(Clip(1.0), -1);
    audio.PrepareForPlay("Devil");
    const mixer::Channel channel = audio.GetChannel();
    const auto units = UnitIds(audio);
    bool paused = false;
    channel.GetPaused(paused);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(audio.IsPlaying());  // a paused channel counts
    audio.PlayEffect("Devil");
    EXPECT_EQ(audio.GetChannel(), channel);
    EXPECT_EQ(UnitIds(audio), units);
    channel.GetPaused(paused);
    EXPECT_FALSE(paused);
}

TEST_F(AudioEngineTest, PlayingAnotherEffectThanThePreparedOneRebuilds) {
    audio.Begin(Clip(1.0), -1);
    audio.PrepareForPlay("Devil");
    const mixer::Channel first = audio.GetChannel();
    audio.PlayEffect("Helium");
    EXPECT_NE(audio.GetChannel(), first);
    ASSERT_NE(audio.GetCurrentEffect(), nullptr);
    EXPECT_EQ(*audio.GetCurrentEffect(), "Helium");
    // At speed one the clip ends after 60 frames, so 80 are past the end but well short of the 180
    // that lead to the removal, which must therefore still be pending.
    host.Steps(80);
    // The replaced channel does not linger paused: the end of the new play is noticed.
    EXPECT_FALSE(audio.IsPlaying());
    EXPECT_TRUE(audio.IsRemovalPending());
}

TEST_F(AudioEngineTest, PlayingAgainWithinThreeSecondsRebuildsAndCancelsTheRemoval) {
    audio.Begin(Clip(0.5), -1);
    int stops = 0;
    audio.OnPlayStopped.Add([&] { ++stops; });
    audio.PlayEffect("Overlord");
    while (stops == 0 && host.frame() < 200) host.Steps(1);
    ASSERT_EQ(stops, 1);
    // The first removal is due 180 frames after this. The replay starts 60 frames on, so its own
    // removal cannot come before frame 240; at 185 only the old one could have taken the chain
    // away.
    const int64_t firstStop = host.frame();
    const auto oldUnits = UnitIds(audio);
    host.Steps(60);
    ASSERT_TRUE(audio.IsRemovalPending());
    audio.PlayEffect("Overlord");  // the same effect, but the removal was pending
    EXPECT_FALSE(audio.IsRemovalPending());
    // New ids but the same number of units: the chain is built afresh even though the effect's
    // name has not changed.
    EXPECT_NE(UnitIds(audio), oldUnits);
    EXPECT_EQ(audio.GetInstalledDSPs().size(), oldUnits.size());
    while (host.frame() < firstStop + 185) host.Steps(1);  // past the old deadline
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(audio.GetInstalledDSPs().empty());
    EXPECT_NE(audio.GetSpectrumData(), nullptr);
}

TEST_F(AudioEngineTest, BackwardsStartsAtTheLastMillisecondWithANegativeFactor) {
    audio.Begin(Clip(1.5), -1);
    float startedFactor = 0;
    audio.OnPlayStarted.Add([&](uint32_t, float f) { startedFactor = f; });
    audio.PlayEffect("Backwards");
    // A clip of 1.5 s has positions 0 to 1499 ms, and playing backwards has to begin at the last
    // of them.
    EXPECT_EQ(audio.GetChannelPosition(0), 1499u);
    EXPECT_FLOAT_EQ(startedFactor, -1.0f);
    float frequency = 0;
    audio.GetChannel().GetFrequency(frequency);
    EXPECT_FLOAT_EQ(frequency, -static_cast<float>(RATE));
    // 30 frames are 0.5 s, so the position should be near 1499 - 500 = 999 ms; the two bounds
    // allow for some delay around that.
    host.Steps(30);
    EXPECT_LT(audio.GetChannelPosition(0), 1100u);  // moving towards the start
    EXPECT_GT(audio.GetChannelPosition(0), 850u);
}

// ---- Spectrum --------------------------------------------------------------------------------

TEST_F(AudioEngineTest, TheFirstSpectrumAfterInstallationIsZerosThenTheClipShows) {
    EXPECT_EQ(audio.GetSpectrumData(), nullptr);  // no chain yet
    audio.Begin(Clip(2.0, 1000.0), -1);
    // The unknown name installs the analyser alone and Helium a character's chain. The second
    // round also shows that a new chain starts from zeros and not from the last spectrum of the
    // play before.
    for (int play = 0; play < 2; ++play) {
        audio.PlayEffect(play == 0 ? "NotACharacter" : "Helium");
        const float* first = audio.GetSpectrumData();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(std::all_of(first, first + AudioEngine::FFT_WINDOW_SIZE,
                                [](float v) { return v == 0.0f; }))
            << "play " << play;
        // 12 frames are 0.2 s, or 9600 samples at 48000 Hz, more than two full windows of 4096, so
        // the tone fills the window by then.
        host.Steps(12);
        const float* s = audio.GetSpectrumData();
        ASSERT_NE(s, nullptr);
        const int peak =
            static_cast<int>(std::max_element(s, s + AudioEngine::FFT_WINDOW_SIZE) - s);
        // Band k is centred on k * 48000 / 4096 Hz: 1000 Hz lies between bands 85 and 86.
        EXPECT_GE(peak, 85) << "play " << play;
        EXPECT_LE(peak, 86) << "play " << play;
        EXPECT_GT(s[peak], 0.2f);
        // Band 400 lies at about 4690 Hz, far above the 1000 Hz tone.
        EXPECT_LT(s[400], s[peak] * 1e-3f);  // far from the tone: the window's side lobes only
        audio.StopPlaying();
        // Lets the stop be announced before the next round plays.
        host.Steps(2);
    }
}

TEST_F(AudioEngineTest, AnUnknownEffectKeepsOnlyTheAnalyserAtSpeedOne) {
    audio.Begin(Clip(0.5), -1);
    audio.PlayEffect("Nobody");
    // An assertion, because the unit is read by index below.
    ASSERT_EQ(audio.GetInstalledDSPs().size(), 1u);
    EXPECT_EQ(TypeOf(audio.GetInstalledDSPs()[0].dsp), mixer::DspType::Fft);
    int size = 0, window = 0;
    audio.GetInstalledDSPs()[0].dsp.GetParameterInt(mixer::FFT_WINDOWSIZE, size);
    audio.GetInstalledDSPs()[0].dsp.GetParameterInt(mixer::FFT_WINDOWTYPE, window);
    EXPECT_EQ(size, 4096);
    EXPECT_EQ(window, 5);
    EXPECT_FLOAT_EQ(audio.GetFrequencyFactor(), 1.0f);
    EXPECT_EQ(audio.GetPlayingStepInterval(), 0.0f);
}

// ---- Capture ---------------------------------------------------------------------------------

TEST_F(AudioEngineTest, TheFirstCaptureBlockIsZerosThenTheMixedSoundFollows) {
    audio.Begin(Clip(1.0), 16000);
    std::vector<std::vector<float>> blocks;
    // The samples are copied during the call, so nothing here relies on the buffer afterwards.
    const engine::EventHandle handle = audio.RegisterOnCaptureOutput(
        [&](const float* buffer, int length) { blocks.emplace_back(buffer, buffer + length); });
    audio.PlayEffect("Squirrel");  // no unit with latency: the clip shows from the second block
    const auto& units = audio.GetInstalledDSPs();
    // The capture unit and the analyser must both be there before they are read by index.
    ASSERT_GE(units.size(), 2u);
    EXPECT_EQ(TypeOf(units[0].dsp), mixer::DspType::Custom);  // first, on the master group
    std::string group;
    units[0].channelGroup.GetName(group);
    EXPECT_EQ(group, "Master");
    EXPECT_EQ(TypeOf(units[1].dsp), mixer::DspType::Fft);

    host.Steps(20);
    ASSERT_GE(blocks.size(), 3u);
    const size_t length = static_cast<size_t>(audio.GetBufferSizeInSamples());
    for (const auto& b : blocks) EXPECT_EQ(b.size(), length);
    EXPECT_TRUE(std::all_of(blocks[0].begin(), blocks[0].end(), [](float v) { return v == 0.0f; }));
    // A half-scale sine has an RMS of 0.5 / 1.414 = 0.35, so 0.1 clearly parts it from silence.
    // The third block is measured, one after the clip first shows.
    EXPECT_GT(aetest::Rms(blocks[2]), 0.1);  // the clip, half-scale sine

    audio.UnregisterOnCaptureOutput(handle);
    // Unregistering must take effect at once: ten more frames are mixed with the chain still
    // installed, and none may reach the listener.
    const size_t received = blocks.size();
    host.Steps(10);
    EXPECT_EQ(blocks.size(), received);
}

// The counterpart of the test above: with nobody registered, a play must not put a Custom unit
// anywhere in the chain.
TEST_F(AudioEngineTest, WithoutCaptureListenersNoCaptureUnitIsInstalled) {
    audio.Begin(Clip(1.0), -1);
    audio.PlayEffect("Helium");
    for (const auto& unit : audio.GetInstalledDSPs())
        EXPECT_NE(TypeOf(unit.dsp), mixer::DspType::Custom);
}

// ---- Result handling -------------------------------------------------------------------------

TEST_F(AudioEngineTest, CheckResultLogsRealFailuresOnlyAndPassesOnlySuccess) {
    if (!engine::Application::isDebugBuild) GTEST_SKIP() << "release builds write no log lines";
    struct Case {
        mixer::Result result;
        bool ok;
        bool logged;
    };
    // A result may be a failure to the caller and still not worth a log line: handles that went
    // stale because a channel ended or was taken over are part of normal play.
    const Case cases[] = {
        {mixer::Result::Ok, true, false},
        {mixer::Result::InvalidHandle, false, false},  // a channel that has finished
        {mixer::Result::ChannelStolen, false, false},
        {mixer::Result::FileNotFound, false, true},
        {mixer::Result::InvalidParameter, false, true},
        {mixer::Result::OutOfMemory, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        // The sink lives for one round of the loop, so each case counts its own lines, and lines
        // of other levels are left out.
        engine::Log::ScopedSink sink([&](engine::LogLevel level, std::string_view line) {
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
        EXPECT_EQ(audio.CheckResult(c.result), c.ok) << mixer::ResultString(c.result);
        // An assertion, because errors[0] is read next when a line is expected.
        ASSERT_EQ(errors.size(), c.logged ? 1u : 0u) << mixer::ResultString(c.result);
        if (c.logged) {
            EXPECT_NE(errors[0].find("AudioEngine -> "), std::string::npos);
            EXPECT_NE(errors[0].find(mixer::ResultString(c.result)), std::string::npos);
        }
    }
}

TEST_F(AudioEngineTest, PlaybackOperationsWriteTheirStepToTheLog) {
    if (!engine::Application::isDebugBuild) GTEST_SKIP() << "release builds write no log lines";
    std::vector<std::string> lines;
    // Installed ahead of Begin so that its line is caught too.
    engine::Log::ScopedSink sink(
        [&](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    audio.Begin(Clip(0.5), -1);
    audio.PlayEffect("Devil");
    audio.StopPlaying();
    // Looks for the text directly after the prefix but anywhere in the line, so whatever the log
    // puts before or after it does not matter.
    const auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("AudioEngine -> " + text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("Begin"));
    EXPECT_TRUE(has("PlayEffect Devil"));
    // Nothing was prepared beforehand, so the single PlayEffect call goes through PrepareForPlay
    // and leaves both lines.
    EXPECT_TRUE(has("PrepareForPlay Devil"));
    EXPECT_TRUE(has("StopPlaying"));
}

// ---- The mixer thread ------------------------------------------------------------------------

// A real-time output: the capture callback runs on the mixer's own thread while the main thread
// subscribes and unsubscribes listeners. Runs under the thread sanitizer too.
TEST(AudioEngineThreaded, CaptureListenersComeAndGoWhileTheMixerThreadRaises) {
    // This output has a thread of its own but needs no sound device, so the test runs on machines
    // without one.
    mixer::System::SetOutputOverride(mixer::OutputType::NoSound);
    engine::Time::SetFixedDelta(0.0f);
    engine::Time::Reset();
    testsupport::TempDir dir;
    const auto clip = dir / "clip.wav";
    ASSERT_TRUE(aetest::WriteWav(clip, aetest::Sine(440, 5.0, 16000), 16000));
    {
        // The inner scope makes sure the world is gone before the output override is taken back.
        engine::World world;
        auto* audio = engine::Node::Create("AudioEngine")->AddComponent<AudioEngine>();
        world.Step();
        audio->Begin(clip.string(), 16000);
        // Atomic because the listener writes them on the mixer thread while this thread reads
        // them.
        std::atomic<int> blocks{0}, badLength{0};
        std::atomic<bool> firstWasZero{false};
        const int expected = audio->GetBufferSizeInSamples();
        audio->RegisterOnCaptureOutput([&](const float* buffer, int length) {
            if (length != expected) ++badLength;
            // fetch_add returns the count before the addition, so only the very first block is
            // checked for zeros.
            if (blocks.fetch_add(1) == 0)
                firstWasZero = std::all_of(buffer, buffer + length, [](float v) { return v == 0; });
        });
        audio->PlayEffect("Overlord");
        // A guard against hanging, not a timing check: the loop normally ends as soon as 20 blocks
        // have come.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (blocks.load() < 20 && std::chrono::steady_clock::now() < deadline) {
            // Adds and removes a listener that does nothing in each round, so the list of
            // listeners keeps changing while the mixer thread raises the event.
            const engine::EventHandle extra =
                audio->RegisterOnCaptureOutput([](const float*, int) {});
            world.Step();
            audio->UnregisterOnCaptureOutput(extra);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(blocks.load(), 20);
        EXPECT_EQ(badLength.load(), 0);
        EXPECT_TRUE(firstWasZero.load());
        // Has to come before the scope closes: the counters are declared after the world and so
        // are destroyed before it, while the first listener, never unregistered, still writes to
        // them.
        audio->End();
    }
    // The override was set through a static call and outlasts the world, so it is undone for the
    // tests that follow.
    AudioEngine::RestoreDefaultOutput();
}
