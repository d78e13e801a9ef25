#pragma once
// A buffer of audio samples: `samples()` frames of `channels()` interleaved floats at
// `frequency()` Hz. The microphone capture fills one as a ring; players read from one.
//
// One writer and any number of readers may use a clip from different threads at once: every
// sample is an atomic float (plain loads and stores on our targets), so a reader never sees a
// torn value. Ordering between a writer's samples and a published position is the publisher's
// business (the microphone publishes its write index with release, readers load it with acquire).
#include <atomic>
#include <memory>
#include <string>

namespace engine {

class AudioClip {
public:
    // Zero-filled. Throws std::invalid_argument unless samples, channels and frequency are > 0.
    AudioClip(std::string name, int samples, int channels, int frequency);

    const std::string& name() const { return clipName; }
    int samples() const { return sampleCount; }  // length in frames
    int channels() const { return channelCount; }
    int frequency() const { return rate; }
    float length() const { return static_cast<float>(sampleCount) / static_cast<float>(rate); }

    // Copies `count` floats (interleaved, count / channels frames) starting at frame
    // `offsetSamples`, wrapping around the end of the clip as often as needed. Any offset is
    // taken modulo the length. False (nothing copied) when count < 0 or dst is null with
    // count > 0.
    bool GetData(float* dst, int count, int offsetSamples) const;

    // One value; `frame` is taken modulo the length, `channel` must be in range.
    float Sample(int frame, int channel) const {
        return data[static_cast<size_t>(FirstIndex(frame) + channel)].load(
            std::memory_order_relaxed);
    }

    // Stores `count` floats at frame `offsetSamples`, wrapping the same way.
    bool SetData(const float* src, int count, int offsetSamples);

private:
    int FirstIndex(int offsetSamples) const;

    std::string clipName;
    int sampleCount;
    int channelCount;
    int rate;
    std::unique_ptr<std::atomic<float>[]> data;
};

}  // namespace engine
