#pragma once
// The mixed output of the sound engine, block by block, for a video capture back-end.
//
// Callbacks run on the mixer thread, once per mixed block of mono samples: they must copy what
// they need before returning, must not block, and must not call back into the sound engine.
// Only the first `length` values of `buffer` are valid; the array may be longer.
#include <functional>

#include "engine/core/Event.h"

namespace Wendor::VideoCapture {

class IAudioDataSource {
public:
    using CaptureOutputCallback = std::function<void(const float* buffer, int length)>;

    virtual ~IAudioDataSource() = default;

    // Returns the handle that unregisters the callback.
    virtual engine::EventHandle RegisterOnCaptureOutput(CaptureOutputCallback callback) = 0;
    virtual void UnregisterOnCaptureOutput(engine::EventHandle callback) = 0;
    virtual int GetSampleRate() = 0;           // Hz
    virtual int GetBufferSizeInSamples() = 0;  // samples per block
};

}  // namespace Wendor::VideoCapture
