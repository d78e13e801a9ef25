#pragma once
// A processing unit: built in (System::CreateDSPByType) or custom (System::CreateDSP). It
// processes only while it is in a group's chain. Parameters are numbered per type (Types.h);
// a setter refuses a value that is out of range, not finite or of the wrong kind with
// InvalidParameter and keeps the old value. Changes reach the mixer before its next block.
#include "mixer/core/Handle.h"
#include "mixer/core/Result.h"
#include "mixer/core/Types.h"

namespace mixer {

class DSP {
public:
    DSP() = default;
    explicit operator bool() const { return id.system != 0; }
    bool operator==(const DSP&) const = default;

    Result SetParameterFloat(int index, float value) const;
    Result GetParameterFloat(int index, float& value) const;
    Result SetParameterInt(int index, int value) const;
    Result GetParameterInt(int index, int& value) const;
    // The analyser's FFT_SPECTRUMDATA: *data points at an FftSpectrum that stays valid until the
    // next call on this unit or its release.
    Result GetParameterData(int index, const void** data, unsigned int* length) const;
    Result GetNumParameters(int& count) const;
    Result GetType(DspType& type) const;
    Result Release();  // removes it from its chain first

    HandleId id;
};

}  // namespace mixer
