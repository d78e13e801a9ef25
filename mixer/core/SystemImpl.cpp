/*
 * Drives a software mixer in two halves: an API side that owns sounds, channels, groups and DSP
 * units in slot tables reached through generation-checked handles, and a render side that mixes
 * fixed-size blocks of float samples. Structural changes cross over as numbered commands in a
 * queue, while channel settings such as volume, pause and pitch cross through atomics. RenderBlock
 * applies waiting commands, mixes the channels of each group, runs its DSP chain and sums the
 * groups through the master. Going back, the mixer publishes the last command applied and the
 * serial of ended plays, which tell the API side when slots and memory may be reused. Format,
 * buffer size and output type are fixed once Init succeeds.
 */
#include "mixer/core/SystemImpl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define MIXER_HAVE_MXCSR 1
#endif

#include "mixer/core/Resampler.h"
#include "mixer/core/SoundLoader.h"
#include "mixer/dsp/CustomUnit.h"
#include "mixer/dsp/EchoUnit.h"
#include "mixer/dsp/FftAnalyserUnit.h"
#include "mixer/dsp/FlangeUnit.h"
#include "mixer/dsp/PitchShiftUnit.h"
#include "mixer/dsp/SfxReverbUnit.h"
#include "mixer/output/NoSoundOutput.h"
#include "mixer/output/SdlOutput.h"

namespace mixer::detail {

namespace {

// Guards the registry, the id counter and the output override together.
std::mutex registryMutex;
// A function-local static is built on first use, so the map exists even if another static
// initializer creates a system early.
std::map<uint32_t, std::unique_ptr<SystemImpl>>& Registry() {
    static std::map<uint32_t, std::unique_ptr<SystemImpl>> registry;
    return registry;
}
// CreateSystem increments before use, so the first system gets id 1.
uint32_t lastSystemId = 0;

// Settings that Init lays over a system's own. The type replaces the request whenever the override
// is active; an empty clock, path or sink leaves the system's own value in place.
struct Override {
    bool active = false;
    OutputType type = OutputType::AutoDetect;
    System::Clock clock;
    std::string wavPath;
    System::BlockSink sink;
};
Override& OutputOverride() {
    static Override o;
    return o;
}

// Reverb and echo tails decay into denormals, which are very slow on x86.
class DenormalGuard {
public:
#ifdef MIXER_HAVE_MXCSR
    // Sets the flush-to-zero (0x8000) and denormals-are-zero (0x0040) bits on top of the current
    // state, leaving the rounding and exception bits as they were.
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    // The register belongs to the thread, and outside realtime mode blocks are rendered on the
    // thread that calls Update, so the caller's floating-point mode has to come back.
    ~DenormalGuard() { _mm_setcsr(saved); }

private:
    unsigned int saved;
#endif
};

// Checked against the absolute value, since a negative frequency plays backwards.
constexpr float MAX_FREQUENCY = 768000.0f;
constexpr float MAX_VOLUME = 16.0f;

}  // namespace

uint32_t CreateSystem() {
    std::lock_guard lock(registryMutex);
    const uint32_t id = ++lastSystemId;
    Registry()[id] = std::make_unique<SystemImpl>(id);
    return id;
}

// The registry keeps ownership, so the pointer is good until ReleaseSystem is called for the same
// id.
SystemImpl* FindSystem(uint32_t id) {
    std::lock_guard lock(registryMutex);
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second.get();
}

// Ownership leaves the map under the lock, but Shutdown runs after the lock is dropped, so
// stopping an output does not hold up other registry calls. A second release of the same id finds
// nothing and gets InvalidHandle.
Result ReleaseSystem(uint32_t id) {
    std::unique_ptr<SystemImpl> impl;
    {
        std::lock_guard lock(registryMutex);
        auto it = Registry().find(id);
        if (it == Registry().end()) return Result::InvalidHandle;
        impl = std::move(it->second);
        Registry().erase(it);
    }
    impl->Shutdown();
    return Result::Ok;
}

void SetOutputOverrideImpl(OutputType type, System::Clock clock, std::string wavPath,
                           System::BlockSink sink) {
    std::lock_guard lock(registryMutex);
    Override& o = OutputOverride();
    // AutoDetect without a clock switches the override off, even if a path or sink comes with it;
    // any other type, or a clock alone, switches it on. Systems already initialized are
    // unaffected, because the override is read in Init.
    o.active = !(type == OutputType::AutoDetect && !clock);
    o.type = type;
    o.clock = std::move(clock);
    o.wavPath = std::move(wavPath);
    o.sink = std::move(sink);
}

SystemImpl::SystemImpl(uint32_t systemId) : id(systemId) {}

// After ReleaseSystem this is a second Shutdown, which finds no output and empty tables.
SystemImpl::~SystemImpl() { Shutdown(); }

// Skips 0 on wrap-around: 0xFFFFFFFF is followed by 1. CheckChannel relies on the same rule when
// it steps one generation back.
void SystemImpl::Bump(uint32_t& generation) {
    if (++generation == 0) generation = 1;
}

// Resolves a handle to its slot, or null if it belongs to another system, is out of range or
// carries an outdated generation. The pointer goes into a vector, so it must not be kept across a
// call that may grow that table.
template <typename S>
S* SystemImpl::Find(std::vector<S>& table, HandleId h) {
    if (h.system != id || h.slot >= table.size()) return nullptr;
    S& s = table[h.slot];
    return s.generation == h.generation ? &s : nullptr;
}

// ---- Set-up ----------------------------------------------------------------------------------

Result SystemImpl::SetSoftwareFormat(int rate, SpeakerMode mode, int raw) {
    if (initialized) return Result::AlreadyInitialized;
    if (rate < 8000 || rate > 192000 || raw != 0 ||
        (mode != SpeakerMode::Mono && mode != SpeakerMode::Stereo))
        return Result::InvalidParameter;
    sampleRate = rate;
    speakerMode = mode;
    return Result::Ok;
}

Result SystemImpl::GetSoftwareFormat(int& rate, SpeakerMode& mode, int& raw) const {
    rate = sampleRate;
    mode = speakerMode;
    raw = 0;
    return Result::Ok;
}

Result SystemImpl::SetOutput(OutputType type) {
    if (initialized) return Result::AlreadyInitialized;
    if (type != OutputType::AutoDetect && type != OutputType::NoSound &&
        type != OutputType::NoSoundNrt && type != OutputType::WavWriter)
        return Result::InvalidParameter;
    requestedOutput = type;
    return Result::Ok;
}

Result SystemImpl::GetOutput(OutputType& type) const {
    // Before Init this is the request, afterwards the output in use. AutoDetect reads back as
    // NoSound if no device could be opened, and stays AutoDetect if one was.
    type = initialized ? usedOutput : requestedOutput;
    return Result::Ok;
}

Result SystemImpl::SetOutputFile(const std::string& path) {
    if (initialized) return Result::AlreadyInitialized;
    if (path.empty()) return Result::InvalidParameter;
    wavPath = path;
    return Result::Ok;
}

Result SystemImpl::SetClock(System::Clock c) {
    // Allowed at run time, unlike the other setters here. Base and frame count restart together,
    // because Update compares time since the base with the frames rendered since then; resetting
    // one alone would cause a burst of blocks or a long stall.
    clock = std::move(c);
    clockBase = clock ? clock() : 0.0;
    nrtFrames = 0;
    return Result::Ok;
}

Result SystemImpl::SetDSPBufferSize(unsigned int length, int count) {
    if (initialized) return Result::AlreadyInitialized;
    if (length < 64 || length > 8192 || count < 2 || count > 16) return Result::InvalidParameter;
    blockLength = length;
    numBuffers = count;
    return Result::Ok;
}

Result SystemImpl::GetDSPBufferSize(unsigned int& length, int& count) const {
    length = blockLength;
    count = numBuffers;
    return Result::Ok;
}

// Both buffers hold one interleaved block: 512 frames on two channels make 1024 floats. RunChain
// needs the pair so that a unit can read from one and write to the other. Allocating here keeps
// allocation out of the mixing path.
std::unique_ptr<RenderGroup> SystemImpl::MakeRenderGroup() const {
    auto g = std::make_unique<RenderGroup>();
    g->buf.assign(static_cast<size_t>(blockLength) * OutChannels(), 0.0f);
    g->tmp.assign(g->buf.size(), 0.0f);
    return g;
}

// Builds tables, queue and buffers before starting an output, because the output receives this
// object and may ask for blocks as soon as it runs. The initialized flag is set last, so a failed
// output or WAV file leaves the system uninitialized.
Result SystemImpl::Init(int maxChannels) {
    if (initialized) return Result::AlreadyInitialized;
    if (maxChannels < 1 || maxChannels > 4095) return Result::InvalidParameter;
    {
        std::lock_guard lock(registryMutex);
        const Override& o = OutputOverride();
        if (o.active) {
            requestedOutput = o.type;
            if (o.clock) clock = o.clock;
            if (!o.wavPath.empty()) wavPath = o.wavPath;
            if (o.sink) blockSink = o.sink;
        }
    }
    Resampler::Warm();
    // Gain change per frame that takes 0 to 1 in RAMP_SECONDS. If that were 0.01 s, a rate of
    // 48000 would give 1/480, so a full fade would last 480 frames.
    rampStep = static_cast<float>(1.0 / (RAMP_SECONDS * sampleRate));
    channelSlots.assign(static_cast<size_t>(maxChannels), {});
    slotsTouched = 0;
    renderChannels.clear();
    // Each render channel is its own allocation, so its address stays fixed while commands and
    // group lists hold raw pointers to it.
    for (int i = 0; i < maxChannels; ++i)
        renderChannels.push_back(std::make_unique<RenderChannel>());
    groups.clear();
    // Slot 0 is the master. No AddGroup command is sent for it, so it is absent from renderGroups
    // and RenderBlock treats it separately, after the others.
    groups.emplace_back();
    groups[0].render = MakeRenderGroup();
    groups[0].name = "Master";
    master = groups[0].render.get();
    queue = std::make_unique<CommandQueue<Command>>(QUEUE_CAPACITY);
    nrtBlock.assign(static_cast<size_t>(blockLength) * OutChannels(), 0.0f);

    usedOutput = requestedOutput;
    if (usedOutput == OutputType::AutoDetect) {
        output = std::make_unique<SdlOutput>(*this, sampleRate, OutChannels(), blockLength);
        if (output->Start() != Result::Ok) {
            usedOutput = OutputType::NoSound;  // no device: keep time running without one
            output.reset();
        }
    }
    // Tested again rather than as an else branch, so that a failed device detection falls through
    // to here. NoSoundNrt and WavWriter get no output object; Update renders for them.
    if (usedOutput == OutputType::NoSound) {
        output = std::make_unique<NoSoundOutput>(*this, sampleRate, OutChannels(), blockLength);
        if (output->Start() != Result::Ok) {
            output.reset();
            return Result::OutputInitFailed;
        }
    }
    if (usedOutput == OutputType::WavWriter) {
        if (Result r = wav.Open(wavPath, sampleRate, OutChannels()); r != Result::Ok) return r;
    }
    clockBase = clock ? clock() : 0.0;
    nrtFrames = 0;
    initialized = true;
    return Result::Ok;
}

// Outside realtime mode this call does the rendering: one block per call without a clock, or as
// many whole blocks as the clock has moved ahead. Channel slots are refreshed after that, so plays
// that ended in these blocks are freed in the same call.
Result SystemImpl::Update() {
    if (!initialized) return Result::NotInitialized;
    Result result = Result::Ok;
    if (!Realtime()) {
        const int n = static_cast<int>(blockLength);
        long long blocks = 1;
        if (clock) {
            // With 0.05 s elapsed at 48000 Hz the target is 2400 frames. Blocks of 512 then give 4
            // blocks or 2048 frames, and the other 352 wait for a later update. The small addend
            // keeps a product just below a whole frame from being floored one too low.
            const long long target =
                static_cast<long long>(std::floor((clock() - clockBase) * sampleRate + 1e-6));
            // A clock that steps back gives a negative difference, which becomes zero blocks.
            blocks = std::max(0LL, (target - nrtFrames) / n);
        }
        for (long long b = 0; b < blocks; ++b) {
            RenderBlock(nrtBlock.data());
            nrtFrames += n;
            if (blockSink) blockSink(nrtBlock.data(), n, OutChannels());
            // After a failed write nothing more goes to the file, but rendering and the sink carry
            // on, and this and later updates return the stored error.
            if (usedOutput == OutputType::WavWriter && wavError == Result::Ok)
                wavError = wav.Write(nrtBlock.data(), n);
        }
        result = wavError;
    }
    for (uint32_t i = 0; i < slotsTouched; ++i) RefreshChannel(i);
    Collect();
    return result;
}

void SystemImpl::Shutdown() {
    // The output must stop before anything is freed, since the mixer holds raw pointers to sounds,
    // units, groups and channels. That is also why the graveyard can then be emptied without
    // looking at appliedSeq.
    if (output) output->Stop();
    output.reset();
    if (initialized && usedOutput == OutputType::WavWriter) wav.Close();
    initialized = false;
    graveyard.clear();
    dsps.clear();
    sounds.clear();
    channelSlots.clear();
    slotsTouched = 0;
    groups.clear();
    renderChannels.clear();
    master = nullptr;
    numRenderGroups = 0;
}

// ---- Commands and lifetimes ------------------------------------------------------------------

Result SystemImpl::Push(Command cmd, uint64_t* seq) {
    // Numbers a command and queues it. The counter moves on only after a successful push, so a
    // Busy result uses up no number and leaves the caller's seq untouched. Numbers rise in queue
    // order, which lets one published value stand for everything applied so far.
    cmd.seq = nextSeq + 1;
    if (!queue->Push(cmd)) {
        if (!Realtime()) {
            ApplyCommands();  // the mixer runs on this thread: drain it here
        } else {
            // The mixer takes commands every block; wait a bounded moment for room.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (!queue->Push(cmd)) {
                if (std::chrono::steady_clock::now() > deadline) return Result::Busy;
                std::this_thread::yield();
            }
            ++nextSeq;
            if (seq) *seq = cmd.seq;
            return Result::Ok;
        }
        if (!queue->Push(cmd)) return Result::Busy;
    }
    ++nextSeq;
    if (seq) *seq = cmd.seq;
    return Result::Ok;
}

void SystemImpl::Collect() {
    // Pairs with the release store in ApplyCommands. An entry filed under 7 goes once 7 or more
    // has been applied, and its destructor runs on the calling thread rather than in the mixer.
    const uint64_t applied = appliedSeq.load(std::memory_order_acquire);
    std::erase_if(graveyard, [applied](const auto& e) { return e.first <= applied; });
}

void SystemImpl::RefreshChannel(uint32_t index) {
    ChannelSlot& s = channelSlots[index];
    // Until the Start has been applied, the render channel still describes the play before it, so
    // there is nothing to learn from it yet.
    if (!s.inUse || appliedSeq.load(std::memory_order_acquire) < s.startSeq) return;
    // The mixer writes the serial of the play that ended, and only a match with this slot's
    // generation frees it. An end left over from an earlier play is ignored.
    if (renderChannels[index]->endedSerial.load(std::memory_order_acquire) == s.generation) {
        s.inUse = false;
        s.stopped = false;
        s.sound.reset();  // the mixer let go of it when it published the end
    }
}

Result SystemImpl::CheckChannel(HandleId h, ChannelSlot*& slot) {
    if (!initialized || h.system != id || h.slot >= channelSlots.size())
        return Result::InvalidHandle;
    ChannelSlot& s = channelSlots[h.slot];
    if (s.generation != h.generation) {
        // Tells a stolen channel from a stale handle. If the slot is at generation 5, a handle
        // with 4 gets ChannelStolen when prevStolen is set, while one with 3 gets InvalidHandle.
        // The step back skips 0 just as Bump does.
        uint32_t previous = s.generation - 1;
        if (previous == 0) previous = 0xFFFFFFFFu;
        return (s.prevStolen && h.generation == previous) ? Result::ChannelStolen
                                                          : Result::InvalidHandle;
    }
    RefreshChannel(h.slot);
    // A stopped channel is gone as far as callers are concerned, although the mixer may still be
    // fading it out.
    if (!s.inUse || s.stopped) return Result::InvalidHandle;
    slot = &s;
    return Result::Ok;
}

// Asks the mixer to fade the channel out. The slot stays in use until the end is published, and
// the serial keeps a late Stop from hitting a newer play on the same render channel. Repeated
// calls do nothing.
void SystemImpl::StopChannelSlot(uint32_t index) {
    ChannelSlot& s = channelSlots[index];
    if (!s.inUse || s.stopped) return;
    Command cmd;
    cmd.type = CommandType::Stop;
    cmd.channel = renderChannels[index].get();
    cmd.serial = s.generation;
    if (Push(cmd) == Result::Ok) s.stopped = true;
}

// ---- Objects ---------------------------------------------------------------------------------

Result SystemImpl::GetMasterChannelGroup(ChannelGroup& group) {
    if (!initialized) return Result::NotInitialized;
    group.id = HandleId{id, 0, groups[0].generation};
    return Result::Ok;
}

Result SystemImpl::CreateChannelGroup(const std::string& name, ChannelGroup& group) {
    if (!initialized) return Result::NotInitialized;
    // The table also holds the master, so MAX_GROUPS further groups fit. If the limit were 4, the
    // fifth request would find 5 entries and be refused; ApplyCommands has the same limit for its
    // own array.
    if (groups.size() > MAX_GROUPS) return Result::OutOfMemory;
    GroupSlot slot;
    slot.render = MakeRenderGroup();
    slot.name = name;
    Command cmd;
    cmd.type = CommandType::AddGroup;
    cmd.group = slot.render.get();
    // Queued before the slot joins the table, so a failure leaves the table unchanged. Moving the
    // slot afterwards moves the owning pointer, not the RenderGroup the command points to.
    if (Result r = Push(cmd); r != Result::Ok) return r;
    groups.push_back(std::move(slot));
    group.id = HandleId{id, static_cast<uint32_t>(groups.size() - 1), groups.back().generation};
    return Result::Ok;
}

Result SystemImpl::CreateSound(const std::string* path, const void* data, size_t size,
                               unsigned int mode, Sound& sound) {
    if (!initialized) return Result::NotInitialized;
    if (mode & ~unsigned{MODE_LOOP_OFF | MODE_LOOP_NORMAL | MODE_CREATE_SAMPLE})
        return Result::InvalidParameter;
    // Loading is finished before the table is touched, so a file that fails to load takes no slot.
    auto loaded = std::make_shared<SoundData>();
    const Result r =
        path ? SoundLoader::LoadFile(*path, *loaded) : SoundLoader::LoadMemory(data, size, *loaded);
    if (r != Result::Ok) return r;
    loaded->mode = mode;
    // Takes the first empty slot. SoundRelease has already raised its generation, so handles to
    // the former occupant do not match the new sound.
    uint32_t slot = 0;
    while (slot < sounds.size() && sounds[slot].data) ++slot;
    if (slot == sounds.size()) sounds.emplace_back();
    sounds[slot].data = std::move(loaded);
    sound.id = HandleId{id, slot, sounds[slot].generation};
    return Result::Ok;
}

// Picks a channel slot, presets its atomics, queues a Start and updates the slot once that is
// queued. When no slot is free it steals one, so a full table is not an error.
Result SystemImpl::PlaySound(Sound sound, ChannelGroup group, bool paused, Channel& channel) {
    if (!initialized) return Result::NotInitialized;
    SoundSlot* ss = Find(sounds, sound.id);
    if (!ss || !ss->data) return Result::InvalidHandle;
    // An empty group handle means the master.
    uint32_t groupSlot = 0;
    if (group) {
        GroupSlot* gs = Find(groups, group.id);
        if (!gs) return Result::InvalidHandle;
        groupSlot = group.id.slot;
    }
    // Plays that have finished must be recognised first, or their slots would look occupied and a
    // live channel would be stolen needlessly.
    for (uint32_t i = 0; i < slotsTouched; ++i) RefreshChannel(i);
    // A free slot, else the oldest stopping channel, else the oldest playing one.
    int pick = -1;
    for (uint32_t i = 0; i < channelSlots.size() && pick < 0; ++i)
        if (!channelSlots[i].inUse) pick = static_cast<int>(i);
    for (int pass = 0; pass < 2 && pick < 0; ++pass) {
        uint64_t best = UINT64_MAX;
        for (uint32_t i = 0; i < channelSlots.size(); ++i) {
            const ChannelSlot& c = channelSlots[i];
            // Pass 0 accepts stopped channels and pass 1 the others, each taking the lowest order.
            // With a playing channel of order 7 and a stopping one of order 9, the stopping one is
            // taken although it is younger.
            if ((pass == 0) == c.stopped && c.order < best) {
                best = c.order;
                pick = static_cast<int>(i);
            }
        }
    }
    // There is a pick by now: Init insists on at least one channel, and if pass 0 finds nothing
    // then no slot is stopped and pass 1 accepts them all.
    ChannelSlot& s = channelSlots[static_cast<size_t>(pick)];
    RenderChannel& rc = *renderChannels[static_cast<size_t>(pick)];
    const bool stealing = s.inUse;
    std::shared_ptr<SoundData> old = std::move(s.sound);

    const SoundData& data = *ss->data;
    const bool looping = (data.mode & MODE_LOOP_NORMAL) && !(data.mode & MODE_LOOP_OFF);
    // These are stored before the Start is queued, so the first block of the new play already sees
    // them. A loopCount of -1 repeats without end, 0 plays once, and a negative seekRequest means
    // no seek is waiting.
    rc.volume.store(1.0f, std::memory_order_relaxed);
    // Prepared here so that the mixer thread has no building to do. A 44100 Hz sound on a 48000 Hz
    // mixer has a ratio of 0.91875.
    Resampler::Prepare(static_cast<double>(data.sampleRate) / sampleRate);
    rc.frequency.store(static_cast<float>(data.sampleRate), std::memory_order_relaxed);
    rc.paused.store(paused, std::memory_order_relaxed);
    rc.loopCount.store(looping ? -1 : 0, std::memory_order_relaxed);
    rc.seekRequest.store(-1.0, std::memory_order_relaxed);

    Command cmd;
    cmd.type = CommandType::Start;
    cmd.channel = &rc;
    cmd.group = groups[groupSlot].render.get();
    cmd.sound = &data;
    // The new generation doubles as the serial of this play, which ties Stop commands and
    // published ends to it and makes the former handle outdated.
    Bump(s.generation);
    cmd.serial = s.generation;
    cmd.looping = looping;
    uint64_t seq = 0;
    if (Result r = Push(cmd, &seq); r != Result::Ok) {
        s.sound = std::move(old);  // nothing changed hands
        return r;
    }
    if (old) graveyard.emplace_back(seq, std::move(old));  // the stolen instance may still read it
    // Must be worked out before stopped is cleared below. A channel its user had already stopped
    // does not count as stolen.
    s.prevStolen = stealing && !s.stopped;
    s.inUse = true;
    slotsTouched = std::max(slotsTouched, static_cast<uint32_t>(pick) + 1);
    s.stopped = false;
    s.startSeq = seq;
    s.order = ++playOrder;
    // The slot shares ownership, so samples outlive SoundRelease while a channel is still fading.
    s.sound = ss->data;
    s.soundSlot = sound.id.slot;
    s.groupSlot = groupSlot;
    channel.id = HandleId{id, static_cast<uint32_t>(pick), s.generation};
    return Result::Ok;
}

// Stores a unit in the first empty slot. A groupSlot of -1 means it is in no chain, which
// GroupAddDsp requires.
Result SystemImpl::AddDspSlot(std::shared_ptr<dsp::DspUnit> unit, DSP& out) {
    uint32_t slot = 0;
    while (slot < dsps.size() && dsps[slot].unit) ++slot;
    if (slot == dsps.size()) dsps.emplace_back();
    dsps[slot].unit = std::move(unit);
    dsps[slot].groupSlot = -1;
    out.id = HandleId{id, slot, dsps[slot].generation};
    return Result::Ok;
}

Result SystemImpl::CreateDSPByType(DspType type, DSP& out) {
    if (!initialized) return Result::NotInitialized;
    const int block = static_cast<int>(blockLength);
    std::shared_ptr<dsp::DspUnit> unit;
    switch (type) {
        case DspType::PitchShift:
            unit = std::make_shared<dsp::PitchShiftUnit>(sampleRate, block);
            break;
        case DspType::Echo:
            unit = std::make_shared<dsp::EchoUnit>(sampleRate, block);
            break;
        case DspType::Flange:
            unit = std::make_shared<dsp::FlangeUnit>(sampleRate, block);
            break;
        case DspType::SfxReverb:
            unit = std::make_shared<dsp::SfxReverbUnit>(sampleRate, block);
            break;
        case DspType::Fft:
            unit = std::make_shared<dsp::FftAnalyserUnit>(sampleRate, block, OutChannels(),
                                                          !Realtime());
            break;
        default:
            return Result::InvalidParameter;  // custom units need a description
    }
    return AddDspSlot(std::move(unit), out);
}

Result SystemImpl::CreateDSP(const DspDescription& desc, DSP& out) {
    if (!initialized) return Result::NotInitialized;
    return AddDspSlot(
        std::make_shared<dsp::CustomUnit>(desc, sampleRate, static_cast<int>(blockLength)), out);
}

Result SystemImpl::GetChannelsPlaying(int& count) {
    count = 0;
    if (!initialized) return Result::NotInitialized;
    for (uint32_t i = 0; i < slotsTouched; ++i) {
        RefreshChannel(i);
        // Channels that are fading out after a stop are left out of the count.
        if (channelSlots[i].inUse && !channelSlots[i].stopped) ++count;
    }
    return Result::Ok;
}

// ---- Sound -----------------------------------------------------------------------------------

Result SystemImpl::SoundLength(HandleId h, unsigned int& ms) {
    SoundSlot* s = Find(sounds, h);
    if (!s || !s->data) return Result::InvalidHandle;
    ms = s->data->LengthMs();
    return Result::Ok;
}

Result SystemImpl::SoundFrequency(HandleId h, float& hz) {
    SoundSlot* s = Find(sounds, h);
    if (!s || !s->data) return Result::InvalidHandle;
    hz = static_cast<float>(s->data->sampleRate);
    return Result::Ok;
}

Result SystemImpl::SoundRelease(HandleId h) {
    SoundSlot* s = Find(sounds, h);
    if (!s || !s->data) return Result::InvalidHandle;
    for (uint32_t i = 0; i < channelSlots.size(); ++i) {
        RefreshChannel(i);
        // Matches on the slot number alone. A channel still fading from an earlier sound in this
        // slot is already marked stopped, and StopChannelSlot passes over it.
        if (channelSlots[i].inUse && channelSlots[i].soundSlot == h.slot) StopChannelSlot(i);
    }
    s->data.reset();  // channels still fading out keep their own reference
    Bump(s->generation);
    return Result::Ok;
}

// ---- Channel ---------------------------------------------------------------------------------

Result SystemImpl::ChannelCall(HandleId h, ChannelOp op, bool* flag, int* count, float* value,
                               unsigned int* ms) {
    // Shared entry point for the channel operations. Only the pointer belonging to the chosen op
    // is used, and apart from the failed IsPlaying case it is not checked for null, so the caller
    // must supply it.
    ChannelSlot* s = nullptr;
    const Result check = CheckChannel(h, s);
    if (check != Result::Ok) {
        // Asking about a finished channel sets the flag to false and still returns the handle
        // error.
        if (op == ChannelOp::IsPlaying && flag) *flag = false;
        return check;
    }
    RenderChannel& rc = *renderChannels[h.slot];
    const SoundData& data = *s->sound;
    switch (op) {
        case ChannelOp::SetPaused:
            rc.paused.store(*flag, std::memory_order_relaxed);
            break;
        case ChannelOp::GetPaused:
            *flag = rc.paused.load(std::memory_order_relaxed);
            break;
        case ChannelOp::Stop:
            StopChannelSlot(h.slot);
            break;
        case ChannelOp::IsPlaying:
            *flag = true;
            break;
        case ChannelOp::SetLoop:
            if (*count < -1) return Result::InvalidParameter;
            // Takes effect only if the sound was created with looping on; otherwise MixChannel
            // ignores the count. A count of 2 then gives two repeats, so three passes in total.
            rc.loopCount.store(*count, std::memory_order_relaxed);
            break;
        case ChannelOp::GetLoop:
            *count = rc.loopCount.load(std::memory_order_relaxed);
            break;
        case ChannelOp::SetFreq:
            if (!std::isfinite(*value) || std::abs(*value) > MAX_FREQUENCY)
                return Result::InvalidParameter;
            // Has to come before the store, so that the new rate is prepared by the time the mixer
            // can read it.
            Resampler::Prepare(static_cast<double>(*value) / sampleRate);  // the mixer never builds
            rc.frequency.store(*value, std::memory_order_relaxed);
            break;
        case ChannelOp::GetFreq:
            *value = rc.frequency.load(std::memory_order_relaxed);
            break;
        case ChannelOp::SetPos:
            if (*ms > data.LengthMs()) return Result::InvalidParameter;
            // Converts to frames at the sound's own rate: 1500 ms at 44100 Hz is frame 66150. The
            // mixer makes the jump later, once the channel has faded to silence.
            rc.seekRequest.store(static_cast<double>(*ms) * data.sampleRate / 1000.0,
                                 std::memory_order_release);
            break;
        case ChannelOp::GetPos: {
            // A waiting seek is reported as the position, so reading straight after SetPos returns
            // the new place. Before the Start is applied, the published position still belongs to
            // the previous play, so 0 is used instead.
            double frames = rc.seekRequest.load(std::memory_order_acquire);
            if (frames < 0)
                frames = appliedSeq.load(std::memory_order_acquire) < s->startSeq
                             ? 0.0
                             : rc.position.load(std::memory_order_acquire);
            // Frame 66150 at 44100 Hz gives 1500 ms. The small addend below keeps a value just
            // under a whole millisecond from being cut to the one before.
            const double msD = std::clamp(frames, 0.0, static_cast<double>(data.Frames())) *
                               1000.0 / data.sampleRate;
            *ms = std::min(static_cast<unsigned int>(msD + 1e-6), data.LengthMs());
            break;
        }
        case ChannelOp::SetVolume:
            if (!std::isfinite(*value) || *value < 0.0f || *value > MAX_VOLUME)
                return Result::InvalidParameter;
            rc.volume.store(*value, std::memory_order_relaxed);
            break;
        case ChannelOp::GetVolume:
            *value = rc.volume.load(std::memory_order_relaxed);
            break;
    }
    return Result::Ok;
}

// ---- Group -----------------------------------------------------------------------------------

Result SystemImpl::GroupAddDsp(HandleId h, int index, HandleId dh) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    DspSlot* d = Find(dsps, dh);
    if (!d || !d->unit) return Result::InvalidHandle;
    // A unit can sit in one chain at a time and must be removed before it is added elsewhere.
    if (d->groupSlot >= 0) return Result::DspInUse;
    const int n = static_cast<int>(g->chain.size());
    if (index == ChannelGroup::DSP_TAIL) index = n;
    // An index equal to the chain length is valid and appends.
    if (index < 0 || index > n) return Result::InvalidParameter;
    if (n >= ChannelGroup::MAX_DSPS) return Result::OutOfMemory;
    Command cmd;
    cmd.type = CommandType::InsertDsp;
    cmd.group = g->render.get();
    cmd.unit = d->unit.get();
    cmd.index = index;
    // The command's number is kept in lastSeq so that DspRelease knows how long the mixer may hold
    // the unit. The chain kept here changes only after the push, so it matches what the mixer will
    // have once it catches up.
    if (Result r = Push(cmd, &d->lastSeq); r != Result::Ok) return r;
    g->chain.insert(g->chain.begin() + index, dh.slot);
    d->groupSlot = static_cast<int>(h.slot);
    return Result::Ok;
}

Result SystemImpl::GroupRemoveDsp(HandleId h, HandleId dh) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    DspSlot* d = Find(dsps, dh);
    if (!d || !d->unit) return Result::InvalidHandle;
    auto it = std::find(g->chain.begin(), g->chain.end(), dh.slot);
    if (it == g->chain.end()) return Result::DspNotFound;
    Command cmd;
    cmd.type = CommandType::RemoveDsp;
    cmd.group = g->render.get();
    cmd.unit = d->unit.get();
    if (Result r = Push(cmd, &d->lastSeq); r != Result::Ok) return r;
    g->chain.erase(it);
    d->groupSlot = -1;
    return Result::Ok;
}

Result SystemImpl::GroupNumDsps(HandleId h, int& count) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    count = static_cast<int>(g->chain.size());
    return Result::Ok;
}

Result SystemImpl::GroupGetDsp(HandleId h, int index, DSP& out) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    if (index < 0 || index >= static_cast<int>(g->chain.size())) return Result::InvalidParameter;
    // A slot listed in a chain still holds its unit, because DspRelease takes the unit out of the
    // chain before giving it up.
    const uint32_t slot = g->chain[static_cast<size_t>(index)];
    out.id = HandleId{id, slot, dsps[slot].generation};
    return Result::Ok;
}

Result SystemImpl::GroupStop(HandleId h) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    for (uint32_t i = 0; i < channelSlots.size(); ++i) {
        RefreshChannel(i);
        // Only channels started directly in this group match. Stopping the master leaves channels
        // in other groups playing.
        if (channelSlots[i].inUse && channelSlots[i].groupSlot == h.slot) StopChannelSlot(i);
    }
    return Result::Ok;
}

Result SystemImpl::GroupName(HandleId h, std::string& name) {
    GroupSlot* g = Find(groups, h);
    if (!g || !initialized) return Result::InvalidHandle;
    name = g->name;
    return Result::Ok;
}

// ---- DSP -------------------------------------------------------------------------------------

dsp::DspUnit* SystemImpl::FindDsp(HandleId h) {
    // Gives a plain pointer without ownership, and null for an outdated handle. It must not be
    // kept beyond the release of the DSP.
    DspSlot* d = Find(dsps, h);
    return d ? d->unit.get() : nullptr;
}

Result SystemImpl::DspRelease(HandleId h) {
    DspSlot* d = Find(dsps, h);
    if (!d || !d->unit) return Result::InvalidHandle;
    if (d->groupSlot >= 0) {
        const int g = d->groupSlot;
        // A unit still in a chain is removed first, which also updates lastSeq. If that command
        // cannot be queued, the release is abandoned with the unit still in place and its handle
        // valid.
        if (Result r =
                GroupRemoveDsp(HandleId{id, static_cast<uint32_t>(g), groups[g].generation}, h);
            r != Result::Ok)
            return r;
    }
    // The mixer may hold it until it has applied the last command that named it.
    graveyard.emplace_back(d->lastSeq, std::move(d->unit));
    Bump(d->generation);
    // If the mixer has already applied the unit's last command, the unit is destroyed right here;
    // otherwise a later Collect does it.
    Collect();
    return Result::Ok;
}

// ---- Render side (mixer thread) --------------------------------------------------------------

void SystemImpl::Link(RenderGroup* g, RenderChannel* c) {
    // Inserts at the head of the group's list without allocating. The channel must not be in
    // another list, because its links are overwritten.
    c->group = g;
    c->prev = nullptr;
    c->next = g->first;
    if (g->first) g->first->prev = c;
    g->first = c;
}

void SystemImpl::Unlink(RenderChannel* c) {
    // Without a predecessor the channel is the head, so the group's first pointer has to move on
    // instead.
    if (c->prev)
        c->prev->next = c->next;
    else if (c->group)
        c->group->first = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
    c->group = nullptr;
}

// Runs at the start of a block, and from Push when the queue is full outside realtime mode. It
// empties the queue and then publishes the last number once.
void SystemImpl::ApplyCommands() {
    Command cmd;
    uint64_t last = 0;
    while (queue->Pop(cmd)) {
        last = cmd.seq;
        switch (cmd.type) {
            case CommandType::AddGroup:
                if (numRenderGroups < MAX_GROUPS) renderGroups[numRenderGroups++] = cmd.group;
                break;
            case CommandType::Start: {
                RenderChannel* c = cmd.channel;
                // A stolen channel is still linked into its old group; relinking it without this
                // step would corrupt that list.
                if (c->active) Unlink(c);
                c->sound = cmd.sound;
                c->serial = cmd.serial;
                c->looping = cmd.looping;
                c->pos = 0;
                // Starting from zero gain makes MixChannel fade the play in, so a sound that
                // begins away from zero does not click.
                c->gain = 0;
                c->stopping = c->seekPending = false;
                // NaN marks that there is no earlier step, so the first block starts at its own
                // rate instead of gliding from the previous play's.
                c->lastStep = std::nan("");
                c->active = true;
                c->position.store(0.0, std::memory_order_relaxed);
                Link(cmd.group, c);
                break;
            }
            case CommandType::Stop:
                // Ignores a Stop whose play has already ended or been replaced.
                if (cmd.channel->active && cmd.channel->serial == cmd.serial)
                    cmd.channel->stopping = true;
                break;
            case CommandType::InsertDsp: {
                RenderGroup& g = *cmd.group;
                if (g.chainLength >= ChannelGroup::MAX_DSPS) break;
                const int at = std::clamp(cmd.index, 0, g.chainLength);
                // Shifts from the end so nothing is overwritten: inserting X at 1 into A, B first
                // copies B to 2, giving A, X, B.
                for (int i = g.chainLength; i > at; --i) g.chain[i] = g.chain[i - 1];
                g.chain[at] = cmd.unit;
                ++g.chainLength;
                break;
            }
            case CommandType::RemoveDsp: {
                RenderGroup& g = *cmd.group;
                for (int i = 0; i < g.chainLength; ++i) {
                    if (g.chain[i] != cmd.unit) continue;
                    for (int k = i; k + 1 < g.chainLength; ++k) g.chain[k] = g.chain[k + 1];
                    --g.chainLength;
                    break;
                }
                break;
            }
        }
    }
    // The release order makes everything done above visible to a thread that reads this number.
    // With an empty queue last stays 0, and the published number must not fall back to that.
    if (last) appliedSeq.store(last, std::memory_order_release);
}

bool SystemImpl::MixChannel(RenderChannel& c, float* buf) {
    // Adds one block of this channel to buf and returns true once the play is over. The settings
    // are read once at the top, so a change made during the block is heard in the next one.
    const SoundData& s = *c.sound;
    const int64_t frames = s.Frames();
    const float* data = s.samples.data();
    const int n = static_cast<int>(blockLength);
    const int ch = OutChannels();
    const float volume = c.volume.load(std::memory_order_relaxed);
    const bool paused = c.paused.load(std::memory_order_relaxed);
    const double step =
        static_cast<double>(c.frequency.load(std::memory_order_relaxed)) / sampleRate;
    double seek = c.seekRequest.load(std::memory_order_acquire);
    if (seek >= 0) {
        c.seekPending = true;
        c.seekTarget = seek;
    }
    const double step0 = std::isnan(c.lastStep) ? step : c.lastStep;
    c.lastStep = step;
    // The rate glides across the block, so a change every block never clicks.
    const Resampler::Glide glide(step0, step, n);
    // Chosen once for the faster end of the glide, in either direction, and used for the whole
    // block.
    const Resampler::Level& level = Resampler::For(std::max(std::abs(step0), std::abs(step)));
    bool ended = false;
    for (int i = 0; i < n; ++i) {
        // Pause, stop and seek share one ramp: each aims for silence first and acts when the gain
        // gets there.
        const float target = (paused || c.stopping || c.seekPending) ? 0.0f : volume;
        if (c.gain == target && target > 0.0f) {
            // Steady: nothing but the sound's edges can change before the block ends.
            i += Resampler::Render(level, data, frames, c.pos, glide, i, c.gain, buf, ch);
            if (i >= n) break;
        }
        if (c.gain < target)
            c.gain = std::min(target, c.gain + rampStep);
        else if (c.gain > target)
            c.gain = std::max(target, c.gain - rampStep);
        // An exact comparison works because the ramp is clamped to its target and so lands on 0
        // itself.
        if (c.gain == 0.0f) {
            // Checked before the seek, so a stopped channel ends even if a jump is waiting.
            if (c.stopping) {
                ended = true;
                break;
            }
            if (c.seekPending) {  // silent now: jump, then fade back in
                c.pos = c.seekTarget;
                c.seekPending = false;
                c.position.store(c.pos, std::memory_order_relaxed);
                // Clears the request only if it is still the one read at the start of the block; a
                // newer SetPos stays for the next one. The position is stored first, so a GetPos
                // that sees the cleared request also sees the new place.
                c.seekRequest.compare_exchange_strong(seek, -1.0, std::memory_order_release);
            }
            // Comes after the seek, so a paused channel can still be moved.
            if (paused) break;  // holds its place
        }
        const double st = glide.At(i);
        // At zero volume nothing is added, but the position below still advances, unlike in a
        // pause.
        if (c.gain > 0.0f) {
            const float v = Resampler::Sample(level, data, frames, c.pos, st) * c.gain;
            for (int k = 0; k < ch; ++k) buf[i * ch + k] += v;
        }
        c.pos += st;
        const bool pastEnd =
            (st > 0 && c.pos >= static_cast<double>(frames)) || (st < 0 && c.pos < 0);
        if (pastEnd) {
            int loops = c.looping ? c.loopCount.load(std::memory_order_relaxed) : 0;
            if (loops == 0) {
                ended = true;
                break;
            }
            // Keeps the overshoot so the loop stays in time: with 1000 frames, 1000.4 becomes 0.4,
            // and playing backwards -0.3 becomes 999.7.
            c.pos += st > 0 ? -static_cast<double>(frames) : static_cast<double>(frames);
            // Counts one repeat down unless SetLoop has changed the value meanwhile, in which case
            // the caller's value stands. The endless -1 is left alone.
            if (loops > 0)
                c.loopCount.compare_exchange_strong(loops, loops - 1, std::memory_order_relaxed);
        }
    }
    c.position.store(std::clamp(c.pos, 0.0, static_cast<double>(frames)),
                     std::memory_order_release);
    return ended;
}

// Passes the block through the chain, swapping the two buffers after each unit that writes a new
// result. The result may lie in either one: two such units end back in buf, one ends in tmp.
// Callers must therefore use the returned pointer.
const float* SystemImpl::RunChain(RenderGroup& g) {
    const int n = static_cast<int>(blockLength);
    float* cur = g.buf.data();
    float* other = g.tmp.data();
    for (int i = g.chainLength - 1; i >= 0; --i) {  // tail (input end) to head (output end)
        dsp::DspUnit* unit = g.chain[i];
        if (unit->PassesThrough()) {  // only listens: no copy to the other buffer
            unit->Render(cur, cur, n, OutChannels());
            continue;
        }
        unit->Render(cur, other, n, OutChannels());
        std::swap(cur, other);
    }
    return cur;
}

// Mixes on top of what buf already holds, so the caller must clear or fill it first. The chain
// runs even with no channels left, which lets echo and reverb tails ring out.
const float* SystemImpl::MixGroup(RenderGroup& g) {
    for (RenderChannel* c = g.first; c;) {
        // Read before mixing, because Unlink clears the links of a channel that ends.
        RenderChannel* next = c->next;
        if (MixChannel(*c, g.buf.data())) {
            Unlink(c);
            c->active = false;
            // Published last: once the API side sees this serial it may drop the sound's samples,
            // so the mixer must be finished with them.
            c->endedSerial.store(c->serial, std::memory_order_release);
        }
        c = next;
    }
    return RunChain(g);
}

// Renders one block into out, which must have room for blockLength frames of interleaved samples.
// Commands are applied before the groups are looked at, so the channel lists and chains they
// change stay put until the block is done.
void SystemImpl::RenderBlock(float* out) {
    DenormalGuard guard;
    ApplyCommands();
    const size_t length = master->buf.size();
    // With nothing on the master itself, the groups are summed straight into `out`.
    const bool masterIdle = !master->first && master->chainLength == 0;
    float* sum = masterIdle ? out : master->buf.data();
    bool summed = false;
    for (int i = 0; i < numRenderGroups; ++i) {
        RenderGroup& g = *renderGroups[i];
        if (!g.first && g.chainLength == 0) continue;  // silent: adds nothing
        std::fill(g.buf.begin(), g.buf.end(), 0.0f);
        const float* mixed = MixGroup(g);
        // The first group that contributes is copied instead of added, which saves clearing the
        // sum beforehand. If none contributes, the sum is filled with silence below.
        if (summed) {
            for (size_t k = 0; k < length; ++k) sum[k] += mixed[k];
        } else {
            std::copy(mixed, mixed + length, sum);
            summed = true;
        }
    }
    if (!summed) std::fill(sum, sum + length, 0.0f);
    if (!masterIdle) {
        // The master's buffer already holds the sum of the groups; its own channels are added to
        // that and its chain then processes the whole mix.
        const float* mixed = MixGroup(*master);
        std::copy(mixed, mixed + length, out);
    }
    mixedFrames.fetch_add(blockLength, std::memory_order_relaxed);
}

}  // namespace mixer::detail
