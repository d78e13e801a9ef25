#pragma once
// Echo: the sound comes back after `delay` ms, each repeat `feedback` % of the one before.
// out = dry * in + wet * delayed; the delay line holds in + feedback * delayed.
#include <vector>

#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class EchoUnit final : public DspUnit {
public:
    static constexpr float MAX_DELAY_MS = 5000.0f;
    EchoUnit(int sampleRate, int blockLength);

private:
    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;

    std::vector<float> line;  // interleaved MAX_CHANNELS, `length` frames
    int length = 0;           // frames in the ring
    int writePos = 0;
    int delayFrames = 1;
    float feedback = 0, dry = 1, wet = 1;
};

}  // namespace mixer::dsp
