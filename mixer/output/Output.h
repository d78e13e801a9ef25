#pragma once
// A place the mixed blocks go. Real-time outputs call the BlockSource from their own thread
// (the mixer thread) whenever they need the next block; non-real-time mixing is driven by
// System::Update and needs no Output object.
#include "mixer/core/Result.h"

namespace mixer::detail {

// Renders the next fixed-size block of interleaved float frames. Mixer thread.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    virtual void RenderBlock(float* out) = 0;
};

class Output {
public:
    virtual ~Output() = default;
    virtual Result Start() = 0;  // begins pulling blocks
    virtual void Stop() = 0;     // returns once no block is being rendered any more
};

}  // namespace mixer::detail
