#pragma once
// A sound decoded whole into memory (mono). Made by System::CreateSound; plays on channels.
// Copyable handle; a default-constructed one is null.
#include "mixer/core/Handle.h"
#include "mixer/core/Result.h"

namespace mixer {

class Sound {
public:
    Sound() = default;
    explicit operator bool() const { return id.system != 0; }
    bool operator==(const Sound&) const = default;

    Result GetLength(unsigned int& milliseconds) const;   // whole length, rounded down
    Result GetDefaultFrequency(float& frequency) const;   // the file's sample rate, Hz
    // Stops the channels playing it and frees it once the mixer no longer reads it.
    Result Release();

    HandleId id;  // for the system's own use
};

}  // namespace mixer
