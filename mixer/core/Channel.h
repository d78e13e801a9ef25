#pragma once
// One playing instance of a sound, made by System::PlaySound. Once it ends (reaches its end,
// is stopped, or is stolen by a newer play) every call returns InvalidHandle (ChannelStolen when
// stolen). Starting, stopping, pausing and seeking fade over a few milliseconds, so they never
// click. Copyable handle; a default-constructed one is null.
#include "mixer/core/Handle.h"
#include "mixer/core/Result.h"

namespace mixer {

class Channel {
public:
    Channel() = default;
    explicit operator bool() const { return id.system != 0; }
    bool operator==(const Channel&) const = default;

    Result SetPaused(bool paused) const;
    Result GetPaused(bool& paused) const;
    Result Stop() const;                          // fades out, then the channel ends
    Result IsPlaying(bool& playing) const;        // a paused channel plays; false when it ended
    Result SetLoopCount(int count) const;         // -1 forever, 0 once, n: n more times (loop mode)
    Result GetLoopCount(int& count) const;        // repeats left
    // Hz, -768000..768000. Negative plays backwards; the sound's rate is normal speed.
    Result SetFrequency(float frequency) const;
    Result GetFrequency(float& frequency) const;
    Result SetPosition(unsigned int milliseconds) const;   // 0..length
    Result GetPosition(unsigned int& milliseconds) const;  // a pending seek reads as done
    Result SetVolume(float volume) const;         // linear 0..16
    Result GetVolume(float& volume) const;

    HandleId id;
};

}  // namespace mixer
