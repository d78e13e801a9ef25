#pragma once
// Flange: the sound plus a copy delayed by a time that sweeps between 0.05 ms and
// 0.05 + depth * 10 ms at `rate` Hz (raised cosine). The comb's notches sweep with it.
//
// A block runs in two passes: the sweep gives every frame its read tap (whole frames back and a
// fraction), then each channel reads its taps from a straight history buffer, which holds the
// last HISTORY frames followed by the block itself, so no read ever wraps.
#include <array>
#include <vector>

#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class FlangeUnit final : public DspUnit {
public:
    static constexpr float MIN_DELAY_MS = 0.05f;
    static constexpr float SWEEP_MS = 10.0f;
    FlangeUnit(int sampleRate, int blockLength);

private:
    // The sweep's cosine comes from an exact anchor at each block start, stepped in strides of
    // STRIDE frames by rotation, and filled in from a table of the first STRIDE steps.
    static constexpr int STRIDE = 16;

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;
    void ProcessSpan(const float* in, float* out, int frames, int channels);

    int history = 0;             // frames kept before the block, beyond the longest tap
    int chunk = 0;               // frames per span, at most one block
    int span = 0;                // history + chunk: one channel's buffer
    std::vector<float> line;     // MAX_CHANNELS buffers of `span` frames
    std::vector<int> tapBase;    // per frame of the span: index of the tap's frame in a buffer
    std::vector<float> tapFrac;  // and the fraction beyond it
    int activeChannels = 0;      // channels whose history is current
    int usedChannels = 0;        // channels ever written
    double phase = 0;            // sweep phase at the next frame, radians in [0, 2 pi)
    double phaseStep = 0;
    double tableStep = -1;                            // the phaseStep the step tables hold
    double minDelay = 2, halfSweep = 0;               // frames
    std::array<double, STRIDE> stepCos{}, stepSin{};  // cos, sin of k * phaseStep
    double strideCos = 1, strideSin = 0;              // of STRIDE * phaseStep
    float wetGain = 0.5f, dryGain = 0.5f;
};

}  // namespace mixer::dsp
