#include "mixer/dsp/EchoUnit.h"

#include <algorithm>
#include <cmath>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"delay", ParamKind::Float, 1.0f, EchoUnit::MAX_DELAY_MS, 500.0f},
    {"feedback", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"dry level", ParamKind::Float, -80.0f, 10.0f, 0.0f},
    {"wet level", ParamKind::Float, -80.0f, 10.0f, 0.0f},
};
}

EchoUnit::EchoUnit(int rate, int block) : DspUnit(DspType::Echo, PARAMS, rate, block) {
    length = static_cast<int>(std::ceil(MAX_DELAY_MS * rate / 1000.0f)) + 2;
    line.assign(static_cast<size_t>(length) * MAX_CHANNELS, 0.0f);
}

void EchoUnit::Configure() {
    delayFrames = std::clamp(static_cast<int>(std::lround(Param(ECHO_DELAY) * sampleRate / 1000.0)),
                             1, length - 1);
    feedback = Param(ECHO_FEEDBACK) / 100.0f;
    dry = DbToGain(Param(ECHO_DRYLEVEL));
    wet = DbToGain(Param(ECHO_WETLEVEL));
}

void EchoUnit::Process(const float* in, float* out, int frames, int channels) {
    const int ch = std::min(channels, MAX_CHANNELS);
    for (int i = 0; i < frames; ++i) {
        int readPos = writePos - delayFrames;
        if (readPos < 0) readPos += length;
        for (int c = 0; c < channels; ++c) {
            const float x = in[i * channels + c];
            if (c >= ch) {
                out[i * channels + c] = x;
                continue;
            }
            const float d = line[static_cast<size_t>(readPos) * MAX_CHANNELS + c];
            out[i * channels + c] = dry * x + wet * d;
            line[static_cast<size_t>(writePos) * MAX_CHANNELS + c] = x + feedback * d;
        }
        if (++writePos == length) writePos = 0;
    }
}

}  // namespace mixer::dsp
