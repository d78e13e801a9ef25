#pragma once
// Real-time output without a device: the mixer's own thread renders a block, discards it and
// sleeps until the block's time has passed (catching up at most one second).
#include <atomic>
#include <thread>
#include <vector>

#include "mixer/output/Output.h"

namespace mixer::detail {

class NoSoundOutput final : public Output {
public:
    NoSoundOutput(BlockSource& source, int sampleRate, int channels, int blockLength);
    ~NoSoundOutput() override;
    Result Start() override;
    void Stop() override;

private:
    void Run();

    BlockSource& source;
    const int sampleRate, blockLength;
    std::vector<float> block;
    std::atomic<bool> running{false};
    std::thread thread;
};

}  // namespace mixer::detail
