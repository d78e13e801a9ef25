#pragma once
// Room reverb with the 13 I3DL2-style parameters (SfxReverbParam). Early reflections are taps
// on a pre-delay line; the late reverb is an 8-line feedback delay network with an orthogonal
// (Householder) matrix. Each line's loop gain gives exactly the decay time at low frequencies,
// and a one-pole filter in each loop makes the decay at the HF reference `HF decay ratio` times
// shorter. Diffusion sets the input all-passes; density spreads the line lengths. The low shelf
// shapes the reverb's input, the high cut its output; dry and wet levels mix the result.
#include <vector>

#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class SfxReverbUnit final : public DspUnit {
public:
    static constexpr int LINES = 8;
    static constexpr int DIFFUSERS = 4;
    SfxReverbUnit(int sampleRate, int blockLength);

private:
    struct Biquad {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        float Run(float x) {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    struct Delay {
        std::vector<float> buf;
        int pos = 0;
        int length = 1;  // current delay in frames, <= buf.size()
    };

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;

    std::vector<float> pre;  // pre-delay ring (mono reverb input)
    int prePos = 0;
    int earlyTaps[6] = {};   // frames back from prePos
    int lateTap = 0;
    Delay lines[LINES];
    float lineGain[LINES] = {};
    float lineCoef[LINES] = {};  // one-pole low-pass coefficient
    float lineState[LINES] = {};
    Delay diffusers[DIFFUSERS];
    float diffusion = 0;
    Biquad lowShelf, highCut;
    bool highCutOn = false;
    float earlyGain = 0, lateGain = 0, wet = 0, dry = 1;
};

}  // namespace mixer::dsp
