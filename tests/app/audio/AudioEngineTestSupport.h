#pragma once
// Shared by the audio engine and effect tests: a frame-stepped world with the engine on its node
// and the mixer in step with the frame clock, plus small WAV and signal helpers.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "support/TestSupport.h"

namespace aetest {

constexpr float FRAME = 1.0f / 60.0f;

inline bool WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                     int format = SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    return sf_close(f) == 0;
}

inline std::vector<float> Sine(double hz, double seconds, int rate, float amplitude = 0.5f) {
    std::vector<float> s(static_cast<size_t>(std::llround(seconds * rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return s;
}

inline bool ReadWav(const std::filesystem::path& path, std::vector<float>& samples, int& rate,
                    int* channels = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    rate = info.samplerate;
    if (channels) *channels = info.channels;
    samples.assign(static_cast<size_t>(info.frames), 0.0f);
    for (sf_count_t i = 0; i < info.frames; ++i) samples[i] = all[i * info.channels];
    return true;
}

inline double Rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

inline double Peak(const std::vector<float>& s) {
    double p = 0;
    for (float v : s) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// Mean frequency of a tone between two sample indices, from its rising zero crossings
// (interpolated between samples).
inline double ToneFrequency(const std::vector<float>& s, int rate, size_t from, size_t to) {
    to = std::min(to, s.size());
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
        if (s[i - 1] < 0.0f && s[i] >= 0.0f) {
            const double t = (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

// Index one past the last sample louder than `threshold`.
inline size_t SoundEnd(const std::vector<float>& s, float threshold = 0.01f) {
    size_t end = s.size();
    while (end > 0 && std::fabs(s[end - 1]) < threshold) --end;
    return end;
}

// A fresh world stepped at 1/60 s with the engine on its node "AudioEngine", the mixer mixing
// inside its update as far as the frame clock has gone.
class EngineHost {
public:
    EngineHost() {
        engine::Time::SetFixedDelta(FRAME);
        engine::Time::Reset();
        AudioEngine::UseNonRealTimeOutput();
        world = std::make_unique<engine::World>();
        node = engine::Node::Create("AudioEngine");
        audio = node->AddComponent<AudioEngine>();
        world->Step();
    }
    ~EngineHost() {
        world.reset();
        AudioEngine::RestoreDefaultOutput();
        engine::Time::SetFixedDelta(0.0f);
    }
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    int64_t frame() const { return engine::Time::frameCount(); }

    std::unique_ptr<engine::World> world;
    engine::Node* node = nullptr;
    AudioEngine* audio = nullptr;
};

}  // namespace aetest
