#pragma once
// The system's inside. Two halves:
// - API side (one thread): slot tables behind the handles, the mirror of every chain, the
//   graveyard of objects the mixer may still read.
// - Render side (the mixer thread, or Update for non-real-time outputs): render channels and
//   groups, changed only by commands from a lock-free queue. Per-channel values (volume,
//   frequency, pause, loop count, seek) are atomics; the mixer publishes positions, ends and
//   the sequence number of the last command it applied, which tells the API side when a removed
//   object may be freed.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mixer/core/CommandQueue.h"
#include "mixer/core/SoundData.h"
#include "mixer/core/System.h"
#include "mixer/dsp/DspUnit.h"
#include "mixer/output/Output.h"
#include "mixer/output/WavFile.h"

namespace mixer::detail {

struct RenderGroup;

struct RenderChannel {
    // Written by the API thread, read by the mixer each block.
    std::atomic<float> volume{1.0f};
    std::atomic<float> frequency{0.0f};
    std::atomic<bool> paused{false};
    std::atomic<int> loopCount{0};
    std::atomic<double> seekRequest{-1.0};  // frames; < 0 = none
    // Published by the mixer.
    std::atomic<double> position{0.0};      // frames
    std::atomic<uint32_t> endedSerial{0};   // serial of the last instance that ended
    // Mixer thread only.
    const SoundData* sound = nullptr;
    RenderGroup* group = nullptr;
    RenderChannel* prev = nullptr;
    RenderChannel* next = nullptr;
    uint32_t serial = 0;
    bool active = false, stopping = false, looping = false, seekPending = false;
    double pos = 0, seekTarget = 0, lastStep = 0;
    float gain = 0;
};

struct RenderGroup {
    std::vector<float> buf, tmp;  // one block, interleaved
    dsp::DspUnit* chain[ChannelGroup::MAX_DSPS] = {};
    int chainLength = 0;
    RenderChannel* first = nullptr;
};

enum class CommandType : uint8_t { AddGroup, Start, Stop, InsertDsp, RemoveDsp };

struct Command {
    CommandType type{};
    uint64_t seq = 0;
    RenderGroup* group = nullptr;
    RenderChannel* channel = nullptr;
    dsp::DspUnit* unit = nullptr;
    const SoundData* sound = nullptr;
    int index = 0;
    uint32_t serial = 0;
    bool looping = false;
};

class SystemImpl final : public BlockSource {
public:
    static constexpr int MAX_GROUPS = 64;
    static constexpr size_t QUEUE_CAPACITY = 4096;
    static constexpr double RAMP_SECONDS = 0.004;  // start, stop, pause and seek fades

    explicit SystemImpl(uint32_t id);
    ~SystemImpl() override;

    // Set-up
    Result SetSoftwareFormat(int rate, SpeakerMode mode, int raw);
    Result GetSoftwareFormat(int& rate, SpeakerMode& mode, int& raw) const;
    Result SetOutput(OutputType type);
    Result GetOutput(OutputType& type) const;
    Result SetOutputFile(const std::string& path);
    Result SetClock(System::Clock clock);
    Result SetDSPBufferSize(unsigned int length, int count);
    Result GetDSPBufferSize(unsigned int& length, int& count) const;
    Result Init(int maxChannels);
    Result Update();
    void Shutdown();

    // Objects
    Result GetMasterChannelGroup(ChannelGroup& group);
    Result CreateChannelGroup(const std::string& name, ChannelGroup& group);
    Result CreateSound(const std::string* path, const void* data, size_t size, unsigned int mode,
                       Sound& sound);
    Result PlaySound(Sound sound, ChannelGroup group, bool paused, Channel& channel);
    Result CreateDSPByType(DspType type, DSP& dsp);
    Result CreateDSP(const DspDescription& desc, DSP& dsp);
    Result GetChannelsPlaying(int& count);
    long long MixedFrames() const { return mixedFrames.load(std::memory_order_relaxed); }

    // Sound
    Result SoundLength(HandleId id, unsigned int& ms);
    Result SoundFrequency(HandleId id, float& hz);
    Result SoundRelease(HandleId id);

    // Channel
    enum class ChannelOp { SetPaused, GetPaused, Stop, IsPlaying, SetLoop, GetLoop, SetFreq,
                           GetFreq, SetPos, GetPos, SetVolume, GetVolume };
    Result ChannelCall(HandleId id, ChannelOp op, bool* flag, int* count, float* value,
                       unsigned int* ms);

    // Group
    Result GroupAddDsp(HandleId id, int index, HandleId dsp);
    Result GroupRemoveDsp(HandleId id, HandleId dsp);
    Result GroupNumDsps(HandleId id, int& count);
    Result GroupGetDsp(HandleId id, int index, DSP& dsp);
    Result GroupStop(HandleId id);
    Result GroupName(HandleId id, std::string& name);

    // DSP
    dsp::DspUnit* FindDsp(HandleId id);
    Result DspRelease(HandleId id);

    void RenderBlock(float* out) override;  // mixer thread

private:
    struct ChannelSlot {
        uint32_t generation = 1;
        bool inUse = false, stopped = false, prevStolen = false;
        uint64_t startSeq = 0, order = 0;
        std::shared_ptr<SoundData> sound;
        uint32_t soundSlot = 0, groupSlot = 0;
    };
    struct GroupSlot {
        uint32_t generation = 1;
        std::unique_ptr<RenderGroup> render;
        std::string name;
        std::vector<uint32_t> chain;  // dsp slots, index 0 = head
    };
    struct DspSlot {
        uint32_t generation = 1;
        std::shared_ptr<dsp::DspUnit> unit;  // null when free
        int groupSlot = -1;
        uint64_t lastSeq = 0;                // last command that named it
    };
    struct SoundSlot {
        uint32_t generation = 1;
        std::shared_ptr<SoundData> data;  // null when free
    };

    bool Realtime() const { return usedOutput == OutputType::AutoDetect || usedOutput == OutputType::NoSound; }
    int OutChannels() const { return static_cast<int>(speakerMode); }
    Result Push(Command cmd, uint64_t* seq = nullptr);
    Result CheckChannel(HandleId id, ChannelSlot*& slot);
    void RefreshChannel(uint32_t index);
    void StopChannelSlot(uint32_t index);
    void Collect();
    std::unique_ptr<RenderGroup> MakeRenderGroup() const;
    template <typename S>
    S* Find(std::vector<S>& table, HandleId h);
    static void Bump(uint32_t& generation);
    Result AddDspSlot(std::shared_ptr<dsp::DspUnit> unit, DSP& dsp);

    // Render side
    void ApplyCommands();
    void Link(RenderGroup* g, RenderChannel* c);
    void Unlink(RenderChannel* c);
    // Both return where the group's block ended up (its buf or its tmp).
    const float* MixGroup(RenderGroup& g);
    bool MixChannel(RenderChannel& c, float* buf);  // true when the channel ended
    const float* RunChain(RenderGroup& g);

    const uint32_t id;
    int sampleRate = System::DEFAULT_SAMPLE_RATE;
    SpeakerMode speakerMode = SpeakerMode::Stereo;
    OutputType requestedOutput = OutputType::AutoDetect, usedOutput = OutputType::AutoDetect;
    std::string wavPath = "mixer_output.wav";
    System::Clock clock;
    System::BlockSink blockSink;
    unsigned int blockLength = System::DEFAULT_BUFFER_LENGTH;
    int numBuffers = System::DEFAULT_NUM_BUFFERS;
    bool initialized = false;

    std::vector<ChannelSlot> channelSlots;
    uint32_t slotsTouched = 0;  // one past the highest slot ever played on: the rest are idle
    std::vector<std::unique_ptr<RenderChannel>> renderChannels;
    std::vector<GroupSlot> groups;  // 0 = master
    std::vector<DspSlot> dsps;
    std::vector<SoundSlot> sounds;
    uint64_t playOrder = 0;

    std::unique_ptr<CommandQueue<Command>> queue;
    uint64_t nextSeq = 0;
    std::atomic<uint64_t> appliedSeq{0};
    std::vector<std::pair<uint64_t, std::shared_ptr<void>>> graveyard;

    std::unique_ptr<Output> output;
    WavFile wav;
    Result wavError = Result::Ok;
    std::vector<float> nrtBlock;
    double clockBase = 0;
    long long nrtFrames = 0;
    std::atomic<long long> mixedFrames{0};

    // Render side (mixer thread)
    RenderGroup* master = nullptr;
    RenderGroup* renderGroups[MAX_GROUPS] = {};
    int numRenderGroups = 0;
    float rampStep = 0;
};

// Registry of live systems by id (API threads only).
uint32_t CreateSystem();                // returns the new system's id
SystemImpl* FindSystem(uint32_t id);    // null when released
Result ReleaseSystem(uint32_t id);
void SetOutputOverrideImpl(OutputType type, System::Clock clock, std::string wavPath,
                           System::BlockSink sink = {});

}  // namespace mixer::detail
