/*
 * Carries parameter changes from the API thread to the mixer thread without locks. Setters pass
 * through Check, store the value as a float whatever its kind, then raise the version; Render
 * compares that version with the last one it saw and runs Configure before Process when they
 * differ.
 */
#include "mixer/dsp/DspUnit.h"

#include <cmath>

namespace mixer::dsp {

DspUnit::DspUnit(DspType t, std::span<const ParamDesc> params, int rate, int block)
    : sampleRate(rate), blockLength(block), type(t), descs(params) {
    for (size_t i = 0; i < descs.size() && i < MAX_PARAMS; ++i) values[i].store(descs[i].initial);
}

Result DspUnit::Check(int index, float value, ParamKind kind) const {
    if (index < 0 || index >= NumParameters()) return Result::InvalidParameter;
    const ParamDesc& d = descs[index];
    if (d.kind != kind || !std::isfinite(value)) return Result::InvalidParameter;
    if (value < d.min || value > d.max) return Result::InvalidParameter;
    // The float must be a whole number with a single bit set: 1024 & 1023 is 0 and passes, 1000 &
    // 999 is 992 and fails.
    if (d.powerOfTwo) {
        const int v = static_cast<int>(value);
        if (static_cast<float>(v) != value || (v & (v - 1)) != 0) return Result::InvalidParameter;
    }
    return Result::Ok;
}

Result DspUnit::SetFloat(int index, float value) {
    if (Result r = Check(index, value, ParamKind::Float); r != Result::Ok) return r;
    values[index].store(value, std::memory_order_relaxed);
    // Must follow the store: the release pairs with Render's acquire, so a mixer that sees the new
    // version also sees the value.
    version.fetch_add(1, std::memory_order_release);
    return Result::Ok;
}

Result DspUnit::GetFloat(int index, float& value) const {
    if (index < 0 || index >= NumParameters() || descs[index].kind != ParamKind::Float)
        return Result::InvalidParameter;
    value = values[index].load(std::memory_order_relaxed);
    return Result::Ok;
}

Result DspUnit::SetInt(int index, int value) {
    if (Result r = Check(index, static_cast<float>(value), ParamKind::Int); r != Result::Ok) return r;
    values[index].store(static_cast<float>(value), std::memory_order_relaxed);
    version.fetch_add(1, std::memory_order_release);
    return Result::Ok;
}

Result DspUnit::GetInt(int index, int& value) const {
    if (index < 0 || index >= NumParameters() || descs[index].kind != ParamKind::Int)
        return Result::InvalidParameter;
    value = static_cast<int>(values[index].load(std::memory_order_relaxed));
    return Result::Ok;
}

Result DspUnit::GetData(int, const void**, unsigned int*) { return Result::InvalidParameter; }

void DspUnit::Render(const float* in, float* out, int frames, int channels) {
    const uint32_t v = version.load(std::memory_order_acquire);
    // The version starts at 1 and seenVersion at 0, so the first block configures too. Several
    // changes between blocks cost one Configure.
    if (v != seenVersion) {
        seenVersion = v;
        Configure();
    }
    Process(in, out, frames, channels);
}

// Amplitude scale: -20 dB gives 0.1, and the -80 dB floor gives exact zero instead of 0.0001.
float DbToGain(float db) { return db <= -80.0f ? 0.0f : std::pow(10.0f, db / 20.0f); }

}  // namespace mixer::dsp
