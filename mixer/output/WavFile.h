#pragma once
// The WAV writer's file: 32-bit float WAV written to "<path>.part" and renamed to the path when
// closed, so an interrupted run never leaves a half-written file under the real name.
//
// One file per path for the whole process: the first Open of a path starts it anew; a later Open
// of the same path (the mixer restarted) appends to what the earlier ones wrote, so the file holds
// everything mixed, in order. Blocks at another rate or channel count than the file's are
// converted to the file's format (channels mixed down or copied, rate through the mixer's
// resampler). Time while no mixer was running is not in the file.
#include <string>
#include <vector>

#include "mixer/core/Result.h"

namespace mixer::detail {

class WavFile {
public:
    ~WavFile();
    Result Open(const std::string& path, int sampleRate, int channels);
    Result Write(const float* frames, int count);  // interleaved, at Open's rate and channels
    Result Close();                                // finishes and renames

private:
    Result OpenResolved(const std::string& path, int sampleRate, int channels);
    Result WriteFile(const float* frames, int count);
    Result Convert(bool flush);  // writes what `pending` can give at the file's rate

    void* file = nullptr;  // SNDFILE
    std::string path;
    int channels = 0;  // of the blocks given to Write
    int rate = 0;
    int fileChannels = 0;  // of the file
    int fileRate = 0;
    // Rate conversion: the blocks' frames not yet behind the resampler, one array a file channel,
    // and the next output frame's position in them.
    std::vector<std::vector<float>> pending;
    double pos = 0;
    std::vector<float> mapped, converted;
};

}  // namespace mixer::detail
