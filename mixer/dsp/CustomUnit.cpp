/*
 * Adapts a host callback to the unit interface: Process copies the block, then lets the callback
 * overwrite it. The empty parameter list makes each indexed setter and getter return
 * InvalidParameter.
 */
#include "mixer/dsp/CustomUnit.h"

#include <cstring>

namespace mixer::dsp {

CustomUnit::CustomUnit(const DspDescription& d, int rate, int block)
    : DspUnit(DspType::Custom, {}, rate, block), desc(d), state{d.userData, rate, block} {}

void CustomUnit::Process(const float* in, float* out, int frames, int channels) {
    std::memcpy(out, in, sizeof(float) * static_cast<size_t>(frames) * channels);
    if (!desc.read) return;
    int outChannels = channels;
    desc.read(&state, in, out, static_cast<unsigned int>(frames), channels, &outChannels);
}

}  // namespace mixer::dsp
