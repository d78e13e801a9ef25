#pragma once
// A decoded sound: mono float samples at the file's own rate. Immutable once loaded, so the
// mixer thread reads it without synchronisation.
#include <cstdint>
#include <vector>

namespace mixer::detail {

struct SoundData {
    std::vector<float> samples;  // mono, every channel of the file mixed down
    int sampleRate = 0;          // Hz
    unsigned int mode = 0;       // SoundMode flags
    int64_t Frames() const { return static_cast<int64_t>(samples.size()); }
    unsigned int LengthMs() const {
        return static_cast<unsigned int>(Frames() * 1000 / sampleRate);
    }
};

}  // namespace mixer::detail
