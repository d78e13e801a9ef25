#pragma once
// Real-time output to the default SDL audio device (float samples). SDL's callback thread is
// the mixer thread; blocks of the mixer's length are cut to whatever the device asks for.
#include <vector>

#include "mixer/output/Output.h"

namespace mixer::detail {

class SdlOutput final : public Output {
public:
    SdlOutput(BlockSource& source, int sampleRate, int channels, int blockLength);
    ~SdlOutput() override;
    Result Start() override;  // OutputInitFailed when no device opens
    void Stop() override;

private:
    static void Callback(void* user, unsigned char* stream, int bytes);

    BlockSource& source;
    const int sampleRate, channels, blockLength;
    std::vector<float> block;  // the current block, read from `used`
    int used;
    unsigned int device = 0;
    bool subsystem = false;
};

}  // namespace mixer::detail
