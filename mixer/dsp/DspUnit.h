#pragma once
// Base of every processing unit (built-in or custom). Parameters are set on the API thread and
// read by the mixer thread through atomics: a setter validates the value, stores it and bumps a
// version; before its next block the unit sees the new version and reconfigures itself in place,
// without allocating. Everything a unit needs is allocated when it is constructed.
#include <atomic>
#include <cstdint>
#include <span>

#include "mixer/core/Types.h"

namespace mixer::dsp {

enum class ParamKind { Float, Int, Data };

// One parameter: name for logs, kind, inclusive range and the value a new unit starts with.
struct ParamDesc {
    const char* name;
    ParamKind kind;
    float min;
    float max;
    float initial;
    bool powerOfTwo = false;  // sizes
};

class DspUnit {
public:
    static constexpr int MAX_PARAMS = 16;
    static constexpr int MAX_CHANNELS = 2;  // mono or stereo mixing

    DspUnit(DspType type, std::span<const ParamDesc> params, int sampleRate, int blockLength);
    virtual ~DspUnit() = default;
    DspUnit(const DspUnit&) = delete;
    DspUnit& operator=(const DspUnit&) = delete;

    DspType Type() const { return type; }
    int NumParameters() const { return static_cast<int>(descs.size()); }
    int SampleRate() const { return sampleRate; }

    // API thread. InvalidParameter for a bad index, wrong kind, non-finite or out-of-range
    // value; the stored value is then unchanged.
    Result SetFloat(int index, float value);
    Result GetFloat(int index, float& value) const;
    Result SetInt(int index, int value);
    Result GetInt(int index, int& value) const;
    // API thread: the data parameter at index (only the analyser has one).
    virtual Result GetData(int index, const void** data, unsigned int* length);

    // Mixer thread: one block of interleaved frames; in and out may alias only for a unit that
    // passes its input through.
    void Render(const float* in, float* out, int frames, int channels);
    // True for a unit whose output is its input (it only listens): the mixer renders it in place.
    virtual bool PassesThrough() const { return false; }

protected:
    // Mixer thread, before a block, after any parameter changed (and before the first block).
    virtual void Configure() {}
    // Mixer thread: the block itself.
    virtual void Process(const float* in, float* out, int frames, int channels) = 0;
    float Param(int index) const { return values[index].load(std::memory_order_relaxed); }

    const int sampleRate;   // Hz, the mixer's
    const int blockLength;  // frames per block

private:
    Result Check(int index, float value, ParamKind kind) const;

    const DspType type;
    const std::span<const ParamDesc> descs;
    std::atomic<float> values[MAX_PARAMS];
    std::atomic<uint32_t> version{1};
    uint32_t seenVersion = 0;  // mixer thread only
};

float DbToGain(float db);  // -80 dB and below is silence

}  // namespace mixer::dsp
