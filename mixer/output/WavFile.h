#pragma once
// The WAV writer's file: 32-bit float WAV written to "<path>.part" and renamed to the path when
// closed, so an interrupted run never leaves a half-written file under the real name.
#include <string>

#include "mixer/core/Result.h"

namespace mixer::detail {

class WavFile {
public:
    ~WavFile();
    Result Open(const std::string& path, int sampleRate, int channels);
    Result Write(const float* frames, int count);  // interleaved
    Result Close();                                // finishes and renames

private:
    void* file = nullptr;  // SNDFILE
    std::string path;
    int channels = 0;
};

}  // namespace mixer::detail
