#pragma once
// A named submix: the channels played on it are summed, then run through its chain of units,
// then added into the master group (whose chain feeds the output). Index 0 of the chain is its
// head, the output end: a unit added at the head processes after every unit already there, so
// units added one by one at the head run in the order they were added.
#include <string>

#include "mixer/core/DSP.h"
#include "mixer/core/Handle.h"
#include "mixer/core/Result.h"

namespace mixer {

class ChannelGroup {
public:
    static constexpr int DSP_HEAD = 0;   // output end
    static constexpr int DSP_TAIL = -1;  // input end (after the last index)
    static constexpr int MAX_DSPS = 32;  // chain length limit

    ChannelGroup() = default;
    explicit operator bool() const { return id.system != 0; }
    bool operator==(const ChannelGroup&) const = default;

    // index: 0..GetNumDSPs() or DSP_TAIL. A unit can be in one chain at a time (DspInUse).
    Result AddDSP(int index, DSP dsp) const;
    Result RemoveDSP(DSP dsp) const;            // DspNotFound when it is not in this chain
    Result GetNumDSPs(int& count) const;
    Result GetDSP(int index, DSP& dsp) const;
    Result Stop() const;                        // stops every channel playing on the group
    Result GetName(std::string& name) const;

    HandleId id;
};

}  // namespace mixer
