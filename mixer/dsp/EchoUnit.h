#pragma once
// Echo: the sound comes back after `delay` ms, each repeat `feedback` % of the one before.
// out = dry * in + wet * delayed; the delay line holds in + feedback * delayed.
//
// Each channel has its own ring. A block runs in spans that end before either the write or
// the read position wraps and are no longer than the delay, so within a span the frames read
// and the frames written never overlap and each span is one straight loop.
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

    std::vector<float> line;  // MAX_CHANNELS rings of `length` frames
    int maxDelay = 1;         // frames
    int chunk = 1;            // frames per span at most, one block
    int length = 0;           // frames in a ring: the longest delay plus a span
    int writePos = 0;
    int delayFrames = 1;
    int activeChannels = 0;  // channels whose ring is current
    int usedChannels = 0;    // channels ever written
    float feedback = 0, dry = 1, wet = 1;
};

}  // namespace mixer::dsp
