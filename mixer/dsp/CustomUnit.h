#pragma once
// A unit whose block is the host's read callback (DspDescription). The output block starts as a
// copy of the input, so a callback that does not write passes the sound through.
#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class CustomUnit final : public DspUnit {
public:
    CustomUnit(const DspDescription& description, int sampleRate, int blockLength);

private:
    void Process(const float* in, float* out, int frames, int channels) override;

    DspDescription desc;
    DspState state;
};

}  // namespace mixer::dsp
