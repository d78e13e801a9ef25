/*
 * Stores interleaved samples in one flat array of atomics that is used as a ring. GetData and
 * SetData find their first index with FirstIndex and then step through the array, going back to 0
 * at its end.
 */
#include "engine/audio/AudioClip.h"

#include <limits>
#include <stdexcept>

namespace engine {

AudioClip::AudioClip(std::string name, int samples, int channels, int frequency)
    : clipName(std::move(name)), sampleCount(samples), channelCount(channels), rate(frequency) {
    if (samples <= 0 || channels <= 0 || frequency <= 0) {
        throw std::invalid_argument("AudioClip: samples, channels and frequency must be > 0");
    }
    // Keeps samples * channels within int, which the index arithmetic in the other methods relies
    // on.
    if (static_cast<long long>(samples) * channels > std::numeric_limits<int>::max()) {
        throw std::invalid_argument("AudioClip: too many samples");
    }
    const size_t total = static_cast<size_t>(samples) * static_cast<size_t>(channels);
    data = std::make_unique<std::atomic<float>[]>(total);
    for (size_t i = 0; i < total; ++i) data[i].store(0.0f, std::memory_order_relaxed);
}

int AudioClip::FirstIndex(int offsetSamples) const {
    // The second modulo brings negative offsets into range: in a stereo clip of 100 frames, -1
    // becomes frame 99 and index 198.
    const long long frame =
        ((static_cast<long long>(offsetSamples) % sampleCount) + sampleCount) % sampleCount;
    return static_cast<int>(frame) * channelCount;
}

bool AudioClip::GetData(float* dst, int count, int offsetSamples) const {
    if (count < 0 || (count > 0 && dst == nullptr)) return false;
    const int total = sampleCount * channelCount;
    int index = FirstIndex(offsetSamples);
    for (int i = 0; i < count; ++i) {
        dst[i] = data[index].load(std::memory_order_relaxed);
        if (++index == total) index = 0;
    }
    return true;
}

bool AudioClip::SetData(const float* src, int count, int offsetSamples) {
    if (count < 0 || (count > 0 && src == nullptr)) return false;
    const int total = sampleCount * channelCount;
    int index = FirstIndex(offsetSamples);
    // A count above the clip's size goes round again, so the last values written replace the
    // earlier ones.
    for (int i = 0; i < count; ++i) {
        data[index].store(src[i], std::memory_order_relaxed);
        if (++index == total) index = 0;
    }
    return true;
}

}  // namespace engine
