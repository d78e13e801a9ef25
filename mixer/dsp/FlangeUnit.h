#pragma once
// Flange: the sound plus a copy delayed by a time that sweeps between 0.05 ms and
// 0.05 + depth * 10 ms at `rate` Hz (raised cosine). The comb's notches sweep with it.
#include <vector>

#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class FlangeUnit final : public DspUnit {
public:
    static constexpr float MIN_DELAY_MS = 0.05f;
    static constexpr float SWEEP_MS = 10.0f;
    FlangeUnit(int sampleRate, int blockLength);

private:
    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;

    std::vector<float> line;  // interleaved MAX_CHANNELS
    int length = 0;
    int writePos = 0;
    double phase = 0;         // sweep phase, radians
    double phaseStep = 0;
    float wetGain = 0.5f, dryGain = 0.5f, depth = 1;
};

}  // namespace mixer::dsp
