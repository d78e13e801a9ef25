/*
 * Tests playback position, looping, spectrum analysis and thread behaviour of the player. Most
 * tests run on the frame clock, where PlayFor steps a fixed 60 Hz time and Update renders on the
 * test's own thread, so positions can be worked out exactly. The threaded tests open a device
 * instead, let its callback render, and poll until the expected state appears. A replacement for
 * the mutex lock function counts locks, which lets one test show that rendering takes none.
 */
#include "engine/audio/AudioPlayer.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using engine::AudioClip;
using engine::AudioPlayer;
using engine::Time;
using namespace audio_test;

// Counts the mutex locks a thread takes while it asks to (ThreadSanitizer has its own version of
// this function, so there the count is not taken).
#if defined(__SANITIZE_THREAD__)
#define CHIRP_COUNTS_LOCKS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CHIRP_COUNTS_LOCKS 0
#endif
#endif
#ifndef CHIRP_COUNTS_LOCKS
#define CHIRP_COUNTS_LOCKS 1
namespace {
// Both are per thread, so locks taken by other threads stay out of the count and the counter needs
// no synchronisation.
thread_local bool countLocks = false;
thread_local int mutexLocks = 0;
}  // namespace
// Defined in the program itself, this is found ahead of the C library's function of the same name,
// so lock calls resolved at load time pass through here and are then forwarded.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static Lock real = nullptr;  // no guarded static: its guard may lock
    // RTLD_NEXT looks past this definition to the following one; a plain lookup by name could
    // return this function and make it call itself for ever.
    if (!real) real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (countLocks) ++mutexLocks;
    return real(mutex);
}
#endif

namespace {

// Builds a mono clip, which is why the number of floats can serve directly as the clip's length in
// samples.
std::shared_ptr<AudioClip> ClipOf(const std::vector<float>& samples, int rate) {
    auto clip = std::make_shared<AudioClip>("test", static_cast<int>(samples.size()), 1, rate);
    clip->SetData(samples.data(), static_cast<int>(samples.size()), 0);
    return clip;
}

// Plays for `seconds` of frame time; returns the frames the player rendered.
long long PlayFor(AudioPlayer& player, double seconds) {
    double elapsed = 0.0;
    // The small margin keeps rounding in the summed deltas from costing one more frame when
    // elapsed lands just short of the target.
    while (elapsed + 1e-9 < seconds) {
        // Time moves first, so Update renders for the same delta that is then added to elapsed.
        Time::AdvanceFrame();
        player.Update();
        elapsed += Time::unscaledDeltaTime();
    }
    return static_cast<long long>(std::floor(elapsed * player.outputSampleRate()));
}

// Returns the first index on a tie, so an all-zero spectrum gives 0, which is not a band that the
// tests expect.
size_t Peak(const std::vector<float>& spectrum) {
    return static_cast<size_t>(std::max_element(spectrum.begin(), spectrum.end()) -
                               spectrum.begin());
}

class AudioPlayerFrameClock : public ::testing::Test {
protected:
    FixedClock clock;
};

TEST_F(AudioPlayerFrameClock, ReadIndexAdvancesAtSpeedTimesClipRate) {
    const struct {
        float pitch;
        int clipRate;
    } cases[] = {{1.0f, 48000}, {1.5f, 16000}, {0.5f, 22050}, {2.0f, 48000}, {0.98f, 16000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " clip " << c.clipRate);
        AudioPlayer player(AudioPlayer::Output::FrameClock, 48000);
        ASSERT_FALSE(player.usesDevice());
        // Ten seconds of clip keep the read index from wrapping: half a second at the highest
        // pitch, 2.0, reads only one second of it.
        player.SetClip(ClipOf(std::vector<float>(10 * c.clipRate, 0.1f), c.clipRate));
        player.SetLoop(true);
        player.SetPitch(c.pitch);
        player.Play();
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(player.timeSamples(), 0);
        const long long rendered = PlayFor(player, 0.5);
        // For pitch 1.5 and a 16000 Hz clip, 24000 rendered frames give 24000 * 1.5 * 16000 /
        // 48000 = 12000 clip samples.
        const double expected = static_cast<double>(rendered) * c.pitch * c.clipRate / 48000.0;
        EXPECT_NEAR(player.timeSamples(), expected, 1.0);
    }
}

TEST_F(AudioPlayerFrameClock, OneShotEndsAndLoopWraps) {
    const auto clip = ClipOf(std::vector<float>(4800, 0.1f), 48000);  // 0.1 s
    AudioPlayer player(AudioPlayer::Output::FrameClock);
    player.SetClip(clip);
    player.Play();
    PlayFor(player, 0.2);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.timeSamples(), 0);

    player.SetLoop(true);
    player.Play();
    const long long rendered = PlayFor(player, 0.25);
    EXPECT_TRUE(player.isPlaying());
    // A quarter of a second is 12000 frames, so the index has wrapped twice and stands near 12000
    // - 9600 = 2400, well away from the seam where a one-sample tolerance would not hold.
    EXPECT_NEAR(player.timeSamples(), rendered % 4800, 1.0);

    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.timeSamples(), 0);
    player.Play();
    PlayFor(player, 0.05);
    // The same clip object is set again in the middle of playing, so even an unchanged clip has to
    // stop the player.
    player.SetClip(clip);
    EXPECT_FALSE(player.isPlaying()) << "a new clip stops the player";
}

TEST_F(AudioPlayerFrameClock, PlayWithoutAClipDoesNothing) {
    AudioPlayer player(AudioPlayer::Output::FrameClock);
    player.Play();
    EXPECT_FALSE(player.isPlaying());
}

class AudioPlayerSpectrum : public ::testing::Test {
protected:
    FixedClock clock;
};

TEST_F(AudioPlayerSpectrum, ZerosBeforeAnyOutput) {
    AudioPlayer player(AudioPlayer::Output::FrameClock);
    player.SetClip(ClipOf(Sine(1000.0, 1.0f, 48000, 48000), 48000));
    player.Play();  // playing, but nothing rendered yet
    std::vector<float> spectrum(2048, -1.0f);
    player.GetSpectrumData(spectrum.data());
    EXPECT_EQ(spectrum, std::vector<float>(2048, 0.0f));
}

TEST_F(AudioPlayerSpectrum, SineOnABandCentreReadsItsAmplitudeThere) {
    const struct {
        int band;
        float amplitude;
        int bands;
    } cases[] = {{100, 1.0f, 2048}, {217, 0.25f, 2048}, {40, 0.5f, 512}, {9, 0.01f, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " of " << c.bands);
        AudioPlayer player(AudioPlayer::Output::FrameClock, 48000);
        // Band k is centred on k * rate / (2 * bands). Band 100 of 2048 is 100 * 48000 / 4096 =
        // 1171.875 Hz. A sine between two centres would spread over both and read below its
        // amplitude.
        const double frequency = c.band * 48000.0 / (2.0 * c.bands);
        player.SetClip(ClipOf(Sine(frequency, c.amplitude, 48000, 48000), 48000));
        player.SetLoop(true);
        player.SetVolume(0.0f);  // silent, but still analysed
        player.Play();
        // This renders 9600 frames, more than the 4096 samples that a band spacing of 48000 / 4096
        // Hz calls for, and stays short of the clip's loop seam, where the sine may jump.
        PlayFor(player, 0.2);
        std::vector<float> spectrum(static_cast<size_t>(c.bands));
        player.GetSpectrumData(spectrum.data(), c.bands, 0);
        EXPECT_EQ(Peak(spectrum), static_cast<size_t>(c.band));
        EXPECT_NEAR(spectrum[static_cast<size_t>(c.band)], c.amplitude, c.amplitude * 0.01f);
        // Beyond the window's main lobe the side lobes are far down (about -92 dB).
        for (size_t k = 0; k < spectrum.size(); ++k) {
            if (std::abs(static_cast<int>(k) - c.band) > 5) {
                // The limit of 1e-4 of the amplitude is -80 dB, which leaves about 12 dB above the
                // side lobes.
                ASSERT_LT(spectrum[k], c.amplitude * 1e-4f) << "band " << k;
            }
        }
    }
}

TEST_F(AudioPlayerSpectrum, HalvesPitchHalvesThePeakBand) {
    AudioPlayer player(AudioPlayer::Output::FrameClock, 48000);
    // The clip's tone is 2343.75 Hz, the centre of band 200. Half speed turns it into 1171.875 Hz,
    // the centre of band 100.
    player.SetClip(ClipOf(Sine(200 * 48000.0 / 4096.0, 0.5f, 48000, 96000), 48000));
    player.SetLoop(true);
    player.SetPitch(0.5f);
    player.Play();
    PlayFor(player, 0.3);
    std::vector<float> spectrum(2048);
    player.GetSpectrumData(spectrum.data());
    EXPECT_EQ(Peak(spectrum), 100u);
    EXPECT_NEAR(spectrum[100], 0.5f, 0.01f);
}

TEST_F(AudioPlayerSpectrum, RefusesBandCountsAndChannelsItCannotServe) {
    AudioPlayer player(AudioPlayer::Output::FrameClock);
    // Large enough for the biggest count tried, so a count accepted by mistake fails the test
    // without writing past the buffer.
    std::vector<float> spectrum(16384);
    // 1000 lies between counts that are served, 512 and 2048, but is not a power of two; 16384 is
    // the next power of two after 8192, which is served.
    for (const int count : {0, 32, 1000, 16384}) {
        EXPECT_THROW(player.GetSpectrumData(spectrum.data(), count), std::invalid_argument)
            << count;
    }
    EXPECT_THROW(player.GetSpectrumData(spectrum.data(), 2048, 1), std::invalid_argument);
    EXPECT_NO_THROW(player.GetSpectrumData(spectrum.data(), 8192, 0));
}

// The render is what the device's callback runs: it must never wait on a lock the main thread may
// hold (the main thread copies up to 16k samples for a spectrum every frame). Checked on the frame
// clock, where the render runs inside Update on this thread.
TEST_F(AudioPlayerFrameClock, RenderingTakesNoLock) {
#if CHIRP_COUNTS_LOCKS
    AudioPlayer player(AudioPlayer::Output::FrameClock);
    player.SetClip(ClipOf(Sine(440, 0.5f, 48000, 48000), 48000));
    player.SetLoop(true);
    player.Play();
    std::vector<float> spectrum(8192);
    // Starts below zero so that the final 0 can only come from a counted frame.
    int locks = -1;
    for (int frame = 0; frame < 10; ++frame) {
        Time::AdvanceFrame();
        mutexLocks = 0;
        // Counting covers Update alone. The spectrum read below may lock, and its locks must not
        // be charged to the render.
        countLocks = true;
        player.Update();
        countLocks = false;
        locks = std::max(locks, mutexLocks);
        player.GetSpectrumData(spectrum.data(), 8192);
    }
    // A player that rendered nothing would take no lock either, so the position has to show that
    // it played.
    EXPECT_GT(player.timeSamples(), 0);
    EXPECT_EQ(locks, 0);
#else
    GTEST_SKIP() << "locks are not counted under ThreadSanitizer";
#endif
}

// The main thread changes clips, plays, stops and reads spectra as fast as it can while the
// device renders: no race (ThreadSanitizer), no clip freed while the renderer reads it
// (AddressSanitizer), and the state settles on the last request.
TEST(AudioPlayerThreaded, ClipsChangeUnderTheRendererWithoutRacesOrEarlyFrees) {
    PreferDummyAudioDriver();
    AudioPlayer player(AudioPlayer::Output::Auto);
    if (!player.usesDevice()) GTEST_SKIP() << "no playback device";
    const int rate = player.outputSampleRate();
    std::vector<float> spectrum(8192);
    for (int i = 0; i < 400; ++i) {
        // The test keeps no pointer to these clips, so replacing one gives up the test's last hold
        // on it while the renderer may still be reading.
        player.SetClip(ClipOf(Sine(200.0 + i, 0.5f, rate, rate / 50), rate));
        // The periods 2, 3 and 5 share no factor, so every mix of loop, pitch and stop comes round
        // once in 30 passes.
        player.SetLoop(i % 2 == 0);
        player.SetPitch(i % 3 == 0 ? -1.0f : 1.5f);
        player.Play();
        if (i % 5 == 0) player.Stop();
        player.GetSpectrumData(spectrum.data(), 8192);
        (void)player.timeSamples();
    }
    // The last pass, i = 399, leaves pitch at -1 and looping off. Both are set again so that the
    // position can climb past a tenth of a second.
    player.SetPitch(1.0f);
    player.SetLoop(true);
    player.SetClip(ClipOf(Sine(1000, 0.5f, rate, rate), rate));
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    ASSERT_TRUE(Eventually([&] { return player.timeSamples() > rate / 10; }));
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.timeSamples(), 0);
}

// The device's callback thread renders while the main thread reads state and spectra.
TEST(AudioPlayerThreaded, DeviceOutputAdvancesAndIsAnalysed) {
    PreferDummyAudioDriver();
    AudioPlayer player(AudioPlayer::Output::Auto);
    if (!player.usesDevice()) GTEST_SKIP() << "no playback device";
    const int rate = player.outputSampleRate();
    const int band = 64;
    // At 48000 Hz this is 64 * 48000 / 4096 = 750 Hz, the centre of band 64 in the default 2048
    // bands.
    player.SetClip(ClipOf(Sine(band * rate / 4096.0, 0.5f, rate, rate), rate));
    player.SetLoop(true);
    player.SetVolume(0.0f);
    player.Play();
    std::vector<float> spectrum(2048);
    ASSERT_TRUE(Eventually([&] {
        player.GetSpectrumData(spectrum.data());
        // A quarter of a second is 12000 samples at 48000 Hz, enough for the analysed stretch to
        // hold nothing but the sine. The position wraps with the loop, so the test can turn false
        // again; both parts must hold in one poll.
        return player.timeSamples() > rate / 4 && Peak(spectrum) == static_cast<size_t>(band);
    }));
    EXPECT_NEAR(spectrum[band], 0.5f, 0.02f);
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
}

}  // namespace
