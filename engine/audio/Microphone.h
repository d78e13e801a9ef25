#pragma once
// The microphone service: looping capture from a sound-input device into an AudioClip.
//
// Devices are named by text; "" is the default device. A real device is an SDL capture device:
// its callback thread writes each block into the clip and then publishes the write index
// (release); GetPosition loads it (acquire), so every sample before the index is visible to the
// reader. SDL cannot list a device's rates and converts to any requested rate, so real devices
// report the caps (0, 0), "any rate".
//
// A virtual microphone (SetVirtualInput, --mic-file, tests) stands in for the default device: it
// delivers an audio file, mixed down to mono, exactly as if it were spoken into the microphone
// from the moment capture starts, then silence. Its caps are the file's rate as both minimum and
// maximum; a capture at another rate gets the file resampled. It runs either
//   RealTime   - a thread delivers the samples as the wall clock passes, or
//   FrameClock - Pump(), called once per frame, delivers Time::unscaledDeltaTime() worth of
//                samples: reproducible runs and tests.
// While a virtual input is set it is the only device listed. Without one, the real default
// device is used when one exists.
//
// All operations are for the main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class Microphone {
public:
    enum class VirtualInputMode { RealTime, FrameClock };

    static constexpr const char* VIRTUAL_DEVICE_NAME = "Virtual microphone";
    static constexpr int MAX_LENGTH_SEC = 3600;

    // Names of the capture devices.
    static std::vector<std::string> devices();
    // Why the last sound card capture could not start ("cannot open ... for recording: ..."),
    // or "" when none failed.
    static const std::string& lastDeviceError();

    // Supported rate range of a device; both 0 when any rate is accepted.
    static void GetDeviceCaps(const std::string& device, int* minFreq, int* maxFreq);

    // Starts capturing into a new clip of lengthSec seconds at `frequency` Hz, mono. With
    // loop, the write index wraps to 0 at the end of the clip and capture goes on; without, the
    // capture stops when the clip is full. A capture already running on the device is ended
    // first. Null (and a logged reason) when the device cannot be opened or the arguments are
    // out of range (lengthSec 1..MAX_LENGTH_SEC, frequency > 0).
    static std::shared_ptr<AudioClip> Start(const std::string& device, bool loop, int lengthSec,
                                            int frequency);

    // Index in the clip where the next sample will be written; 0 when not capturing.
    static int GetPosition(const std::string& device);
    static bool IsRecording(const std::string& device);
    // Stops the capture; the clip keeps what was written.
    static void End(const std::string& device);

    // Makes the file at `wavPath` the default (and only) microphone for captures started from
    // now on. False (and a logged reason, no change) when the file cannot be read.
    static bool SetVirtualInput(const std::string& wavPath,
                                VirtualInputMode mode = VirtualInputMode::FrameClock);
    // Back to the real devices (running captures go on).
    static void ClearVirtualInput();
    static bool HasVirtualInput();
    static std::string VirtualInputPath();  // the file given to SetVirtualInput, or ""

    // Delivers one frame's worth of samples to frame-clocked virtual captures. Call once per
    // frame after the clock advanced; does nothing otherwise.
    static void Pump();
};

}  // namespace engine
