#pragma once
// Shared by the audio tests: WAV reading and writing, sines, and a fixed frame clock.
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Time.h"

namespace audio_test {

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
};

inline Wav ReadWav(const std::filesystem::path& path) {
    Wav wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return wav;
    }
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    wav.samples.resize(static_cast<size_t>(info.frames * info.channels));
    wav.samples.resize(
        static_cast<size_t>(sf_readf_float(file, wav.samples.data(), info.frames) * info.channels));
    sf_close(file);
    return wav;
}

// Float samples so that what is read back is exactly what was written.
inline void WriteWav(const std::filesystem::path& path, int rate, int channels,
                     const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_writef_float(file, interleaved.data(),
                    static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(file);
}

inline std::vector<float> Sine(double frequency, float amplitude, int rate, int frames) {
    std::vector<float> s(static_cast<size_t>(frames));
    const double pi = std::acos(-1.0);
    for (int i = 0; i < frames; ++i) {
        s[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * pi * frequency * i / rate));
    }
    return s;
}

// Frequency from rising zero crossings, and RMS, of a block.
inline double ZeroCrossingFrequency(const std::vector<float>& s, size_t from, size_t to, int rate) {
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            if (count == 0) first = i;
            last = i;
            ++count;
        }
    }
    return count < 2 ? 0.0
                     : (count - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

inline double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// A 60 Hz fixed clock for the lifetime of the object, with its first (empty) frame done.
class FixedClock {
public:
    explicit FixedClock(float dt = 1.0f / 60.0f) {
        engine::Time::SetFixedDelta(dt);
        engine::Time::Reset();
        engine::Time::AdvanceFrame();
    }
    ~FixedClock() {
        engine::Time::SetFixedDelta(0.0f);
        engine::Time::Reset();
    }
};

// Threaded device tests run on SDL's dummy driver unless the environment chose a driver: it opens
// playback and capture on any machine, sound card or not. Call before the first device opens.
inline void PreferDummyAudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0); }

// Waits for a condition another thread makes true; the limit only keeps a broken build from
// hanging, it is not a timing requirement.
inline bool Eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < limit) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

}  // namespace audio_test
