#include "mixer/dsp/FlangeUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"mix", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"depth", ParamKind::Float, 0.01f, 1.0f, 1.0f},
    {"rate", ParamKind::Float, 0.0f, 20.0f, 0.1f},
};
}

FlangeUnit::FlangeUnit(int rate, int block) : DspUnit(DspType::Flange, PARAMS, rate, block) {
    length = static_cast<int>((MIN_DELAY_MS + SWEEP_MS) * rate / 1000.0f) + 8;
    line.assign(static_cast<size_t>(length) * MAX_CHANNELS, 0.0f);
}

void FlangeUnit::Configure() {
    const float mix = Param(FLANGE_MIX) / 100.0f;
    wetGain = 0.5f * mix;
    dryGain = 1.0f - wetGain;
    depth = Param(FLANGE_DEPTH);
    phaseStep = 2.0 * std::numbers::pi * Param(FLANGE_RATE) / sampleRate;
}

void FlangeUnit::Process(const float* in, float* out, int frames, int channels) {
    const int ch = std::min(channels, MAX_CHANNELS);
    const double minDelay = std::max(MIN_DELAY_MS * sampleRate / 1000.0, 2.0);  // Hermite needs 2 past samples
    const double sweep = depth * SWEEP_MS * sampleRate / 1000.0;
    for (int i = 0; i < frames; ++i) {
        const double delay = minDelay + sweep * 0.5 * (1.0 - std::cos(phase));
        phase += phaseStep;
        if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
        // Four-point Hermite read at writePos - delay (the current sample is written first).
        const double readPos = writePos - delay;
        const int base = static_cast<int>(std::floor(readPos));
        const float t = static_cast<float>(readPos - base);
        for (int c = 0; c < channels; ++c) {
            const float x = in[i * channels + c];
            if (c >= ch) {
                out[i * channels + c] = x;
                continue;
            }
            line[static_cast<size_t>(writePos) * MAX_CHANNELS + c] = x;
            auto at = [&](int k) {
                int p = base + k;
                p %= length;
                if (p < 0) p += length;
                return line[static_cast<size_t>(p) * MAX_CHANNELS + c];
            };
            const float ym1 = at(-1), y0 = at(0), y1 = at(1), y2 = at(2);
            const float c1 = 0.5f * (y1 - ym1);
            const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
            const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
            const float d = ((c3 * t + c2) * t + c1) * t + y0;
            out[i * channels + c] = dryGain * x + wetGain * d;
        }
        if (++writePos == length) writePos = 0;
    }
}

}  // namespace mixer::dsp
