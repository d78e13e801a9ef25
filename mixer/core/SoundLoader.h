#pragma once
// Decodes a sound file (anything libsndfile reads: every PCM width, float, a-law, mu-law, ADPCM,
// any channel count and rate) into SoundData, mixed down to mono. Damaged data never crashes it
// and never makes it allocate more than the data really holds; truncated files keep what could
// be read. Used by System::CreateSound and the loader's fuzz target.
#include <cstddef>
#include <string>

#include "mixer/core/Result.h"
#include "mixer/core/SoundData.h"

namespace mixer {

class SoundLoader {
public:
    static constexpr int64_t MAX_FRAMES = int64_t{1} << 27;  // ~46 min at 48 kHz

    // FileNotFound when no regular file is there, BadFormat when it is not audio, FileBad when
    // it holds no frames or an impossible rate.
    static Result LoadFile(const std::string& path, detail::SoundData& out);
    static Result LoadMemory(const void* data, size_t size, detail::SoundData& out);
};

}  // namespace mixer
