/*
 * Renders sound without a device and measures the result. A test writes a generated signal to a
 * WAV file, loads and plays it through OfflineMixer, then advances time by asking for blocks. Each
 * block passes through a unit on the master group that appends it to a growing vector, and the
 * measuring functions read ranges of that vector. Nothing is rendered between those calls, so a
 * change to a channel is heard from the next block on.
 */
#pragma once
// Helpers shared by the mixer's tests: an offline (non-real-time) system whose master output is
// captured by a custom unit, signal generators, WAV writing and a few measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <sndfile.h>

#include "mixer/Mixer.h"

namespace mixertest {

inline constexpr double PI = std::numbers::pi;

// Phase is in radians. At 48000 Hz a 500 Hz tone repeats every 96 samples.
inline std::vector<float> Sine(double freq, double rate, size_t frames, double amp = 1.0,
                               double phase = 0.0) {
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * PI * freq * i / rate + phase));
    return v;
}

// Writes interleaved samples; format e.g. SF_FORMAT_WAV | SF_FORMAT_PCM_16.
inline bool WriteWav(const std::string& path, const std::vector<float>& interleaved, int rate,
                     int channels, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // With clipping on, samples beyond full scale are clamped when converted to an integer format
    // instead of wrapping around.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Counts whole frames, so a trailing partial frame is dropped: 7 samples in 2 channels write 3
    // frames. The channel count must not be zero.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / channels);
    const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
    // sf_close comes first in the condition so the file is closed even after a short write.
    return sf_close(f) == 0 && ok;
}

// Zero-crossing frequency estimate over a steady stretch, to a small fraction of a percent.
inline double MeasureFrequency(const std::vector<float>& x, size_t from, size_t to, double rate) {
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        // Strictly below zero, then at or above it, so a sample of exactly zero is not counted
        // twice.
        if (x[i - 1] < 0 && x[i] >= 0) {
            // Places the crossing between the two samples by linear interpolation: -0.25 followed
            // by 0.75 gives i - 1 + 0.25.
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    // N crossings span N - 1 periods: 501 crossings over 48000 samples at 48000 Hz give 500 Hz.
    // Fewer than two crossings give 0.
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}

// Needs from < to and to within the vector; an empty range divides zero by zero.
inline double Rms(const std::vector<float>& x, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

// Takes an amplitude ratio, not a power ratio: 0.5 is about -6 dB.
inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// A mono (or stereo) non-real-time system; everything the master group outputs is captured.
class OfflineMixer {
public:
    explicit OfflineMixer(int rate = 48000, unsigned block = 512,
                          mixer::SpeakerMode mode = mixer::SpeakerMode::Mono) {
        EXPECT_EQ(mixer::System::Create(system), mixer::Result::Ok);
        EXPECT_EQ(system.SetSoftwareFormat(rate, mode, 0), mixer::Result::Ok);
        EXPECT_EQ(system.SetOutput(mixer::OutputType::NoSoundNrt), mixer::Result::Ok);
        EXPECT_EQ(system.SetDSPBufferSize(block, 4), mixer::Result::Ok);
        EXPECT_EQ(system.Init(32, mixer::INIT_THREAD_UNSAFE, nullptr), mixer::Result::Ok);
        EXPECT_EQ(system.GetMasterChannelGroup(master), mixer::Result::Ok);
        mixer::DspDescription desc{};
        desc.read = &OfflineMixer::Capture;
        // The callback finds its mixer through this pointer, so the object must stay at the same
        // address while the system runs.
        desc.userData = this;
        EXPECT_EQ(system.CreateDSP(desc, tap), mixer::Result::Ok);
        EXPECT_EQ(master.AddDSP(mixer::ChannelGroup::DSP_HEAD, tap), mixer::Result::Ok);
        blockLength = block;
        sampleRate = rate;
    }
    // Releases the system in the destructor body, while the captured vector that the callback
    // writes to still exists.
    ~OfflineMixer() { system.Release(); }

    // A failed ASSERT leaves only this function; the calling test carries on.
    void Blocks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(system.Update(), mixer::Result::Ok);
    }
    // Rounds up to whole blocks: 0.25 s at 48000 Hz with 512-frame blocks is 23.4, so 24 are
    // rendered.
    void Seconds(double s) { Blocks(static_cast<int>(std::ceil(s * sampleRate / blockLength))); }
    // Renders until nothing plays (or the limit), then one more block.
    void UntilSilent(double limitSeconds = 30.0) {
        const int max = static_cast<int>(limitSeconds * sampleRate / blockLength);
        for (int i = 0; i < max; ++i) {
            bool playing = false;
            system.IsAnyChannelPlaying(playing);
            if (!playing) break;
            Blocks(1);
        }
        // A stopped channel no longer counts as playing while its fade-out still runs, so this
        // block catches the remainder.
        Blocks(1);
    }

    mixer::Sound Load(const std::string& path, unsigned mode = mixer::MODE_CREATE_SAMPLE) {
        mixer::Sound s;
        EXPECT_EQ(system.CreateSound(path, mode, s), mixer::Result::Ok) << path;
        return s;
    }
    // Starting paused lets a test set the speed, position or loop count before the first block is
    // mixed.
    mixer::Channel Play(mixer::Sound s, bool paused = false, mixer::ChannelGroup g = {}) {
        mixer::Channel c;
        EXPECT_EQ(system.PlaySound(s, g, paused, c), mixer::Result::Ok);
        return c;
    }

    mixer::System system;
    mixer::ChannelGroup master;
    mixer::DSP tap;
    std::vector<float> out;  // everything mixed so far, interleaved
    unsigned blockLength = 0;
    int sampleRate = 0;

private:
    static mixer::Result Capture(mixer::DspState* state, const float* in, float*, unsigned length,
                                 int channels, int*) {
        auto* self = static_cast<OfflineMixer*>(state->userData);
        // Length counts frames, so a 512-frame stereo block appends 1024 floats.
        self->out.insert(self->out.end(), in, in + static_cast<size_t>(length) * channels);
        return mixer::Result::Ok;
    }
};

}  // namespace mixertest
