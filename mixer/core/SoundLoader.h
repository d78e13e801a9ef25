#pragma once
// Decodes a sound file (anything libsndfile reads: every PCM width, float, a-law, mu-law, ADPCM,
// any channel count and rate) into SoundData, mixed down to mono. Damaged data never crashes it
// and never makes it allocate more than the data really holds; truncated files keep what could
// be read. Used by System::CreateSound and the loader's fuzz target.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mixer/core/Result.h"
#include "mixer/core/SoundData.h"

namespace mixer {

class SoundLoader {
public:
    static constexpr int64_t MAX_FRAMES = int64_t{1} << 27;  // ~46 min at 48 kHz
    static constexpr int MIN_RATE = 1000;  // below this a file is not sound but a mistake
    static constexpr int MAX_RATE = 768000;
    static constexpr int MAX_CHANNELS = 1024;

    // Why a file with this header is refused before anything is decoded ("" when it is not): a
    // rate outside MIN_RATE..MAX_RATE, no or too many channels, more than MAX_FRAMES frames. The
    // message says which, e.g. "has a rate of 1 Hz (sound files run at 1000 Hz or more)".
    static std::string CheckHeader(int channels, int rate, int64_t frames);

    // FileNotFound when no regular file is there, BadFormat when it is not audio, FileBad when
    // it holds no frames or CheckHeader refuses it.
    static Result LoadFile(const std::string& path, detail::SoundData& out);
    static Result LoadMemory(const void* data, size_t size, detail::SoundData& out);
};

}  // namespace mixer
