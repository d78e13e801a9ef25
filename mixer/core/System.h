#pragma once
// The mixing engine's root object. Create it, choose the format and output, Init, then make
// groups, sounds, channels and units through it; Release frees everything it made.
//
//   System system;                      // all calls return a Result
//   System::Create(system);
//   system.SetSoftwareFormat(16000, SpeakerMode::Mono, 0);
//   system.SetOutput(OutputType::AutoDetect);
//   system.Init(32, INIT_THREAD_UNSAFE, nullptr);
//   system.CreateSound(path, MODE_CREATE_SAMPLE | MODE_LOOP_NORMAL, sound);
//   system.PlaySound(sound, group, true, channel);   // paused, set it up, then unpause
//   each frame: system.Update();
//
// Threads: the API is called from one thread. Real-time outputs mix on their own thread; every
// change travels there through a lock-free command queue or atomics, so no call waits on the
// mixer (except, boundedly, when the queue is full: Busy). Non-real-time outputs mix inside
// Update, deterministically.
#include <functional>
#include <string>

#include "mixer/core/Channel.h"
#include "mixer/core/ChannelGroup.h"
#include "mixer/core/DSP.h"
#include "mixer/core/Handle.h"
#include "mixer/core/Result.h"
#include "mixer/core/Sound.h"
#include "mixer/core/Types.h"

namespace mixer {

class System {
public:
    using Clock = std::function<double()>;  // host time in seconds
    // Non-real-time outputs hand every mixed block here (interleaved, `frames` frames of
    // `channels` samples), inside Update, so a host can keep the mix without a file.
    using BlockSink = std::function<void(const float* block, int frames, int channels)>;

    static constexpr int DEFAULT_SAMPLE_RATE = 48000;
    static constexpr unsigned int DEFAULT_BUFFER_LENGTH = 1024;
    static constexpr int DEFAULT_NUM_BUFFERS = 4;

    static Result Create(System& system);

    // Headless hosts: every later Init uses this output (and clock) whatever SetOutput asked.
    // OutputType::AutoDetect with an empty clock clears the override.
    static void SetOutputOverride(OutputType type, Clock clock = {}, std::string wavPath = {});
    // The same, and every block a non-real-time output mixes also goes to `sink`.
    static void SetOutputOverride(OutputType type, Clock clock, BlockSink sink);

    System() = default;
    explicit operator bool() const { return id.system != 0; }
    bool operator==(const System&) const = default;

    // Before Init. Rate 8000..192000 Hz; raw speakers must be 0.
    Result SetSoftwareFormat(int sampleRate, SpeakerMode mode, int numRawSpeakers) const;
    Result GetSoftwareFormat(int& sampleRate, SpeakerMode& mode, int& numRawSpeakers) const;
    Result SetOutput(OutputType type) const;                // before Init
    Result GetOutput(OutputType& type) const;               // after Init: the output in use
    Result SetOutputFile(const std::string& path) const;    // WavWriter's file, before Init
    // Non-real-time outputs: Update mixes whole blocks until the mixed time reaches the clock's
    // advance since Init. Without a clock each Update mixes one block.
    Result SetClock(Clock clock) const;
    Result SetDSPBufferSize(unsigned int length, int numBuffers) const;  // 64..8192, 2..16
    Result GetDSPBufferSize(unsigned int& length, int& numBuffers) const;
    // maxChannels 1..4095 virtual channels; extraDriverData is unused and may be null.
    Result Init(int maxChannels, unsigned int flags, void* extraDriverData) const;
    Result Update() const;  // once a frame: frees what the mixer let go, mixes non-real-time
    Result Release();       // stops the output and frees every object; handles go stale

    Result GetMasterChannelGroup(ChannelGroup& group) const;
    Result CreateChannelGroup(const std::string& name, ChannelGroup& group) const;  // under master
    Result CreateSound(const std::string& path, unsigned int mode, Sound& sound) const;
    Result CreateSoundFromMemory(const void* data, size_t size, unsigned int mode,
                                 Sound& sound) const;
    // group may be null (master). The channel starts at 0 ms at the sound's own rate, volume 1,
    // loop count -1 for MODE_LOOP_NORMAL sounds (else 0).
    Result PlaySound(Sound sound, ChannelGroup group, bool paused, Channel& channel) const;
    Result CreateDSPByType(DspType type, DSP& dsp) const;
    Result CreateDSP(const DspDescription& description, DSP& dsp) const;
    Result GetChannelsPlaying(int& channels) const;   // paused channels count
    Result IsAnyChannelPlaying(bool& playing) const;
    Result GetMixedFrames(long long& frames) const;   // frames the mixer has produced so far

    HandleId id;
};

}  // namespace mixer
