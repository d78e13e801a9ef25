/*
 * Forwards the public handle classes to the SystemImpl that owns their objects. A handle carries
 * only a HandleId; With turns its system part into a SystemImpl and runs a lambda on it, or
 * answers InvalidHandle. Channel calls pass through Call on the way, and DSP parameter calls
 * through WithUnit, which also looks up the unit. Create, SetOutputOverride and System::Release go
 * to free functions in detail instead. The only state changed here is the handle's own id, set by
 * Create and cleared by the Release calls.
 */
#include "mixer/core/System.h"

#include "mixer/core/SystemImpl.h"

namespace mixer {

namespace {
// Looks the system up afresh on each call, so no SystemImpl pointer is kept in a handle where it
// could outlive its system. When the lookup fails, f does not run: the caller's output arguments
// keep their old values unless the wrapper set them beforehand. f must return a Result.
template <typename F>
Result With(const HandleId& id, F&& f) {
    detail::SystemImpl* s = detail::FindSystem(id.system);
    return s ? f(*s) : Result::InvalidHandle;
}
}  // namespace

Result System::Create(System& system) {
    system.id = HandleId{detail::CreateSystem(), 0, 1};
    return Result::Ok;
}

// Static, with no handle to look up: the override applies to later Inits and not to one system.
// The arguments are taken by value and moved on, so the clock and path are not copied a second
// time.
void System::SetOutputOverride(OutputType type, Clock clock, std::string wavPath) {
    detail::SetOutputOverrideImpl(type, std::move(clock), std::move(wavPath));
}

// Passes an empty path in the position where the other overload passes wavPath, because the sink
// is the fourth argument.
void System::SetOutputOverride(OutputType type, Clock clock, BlockSink sink) {
    detail::SetOutputOverrideImpl(type, std::move(clock), {}, std::move(sink));
}

Result System::SetSoftwareFormat(int rate, SpeakerMode mode, int raw) const {
    return With(id, [&](auto& s) { return s.SetSoftwareFormat(rate, mode, raw); });
}
Result System::GetSoftwareFormat(int& rate, SpeakerMode& mode, int& raw) const {
    return With(id, [&](auto& s) { return s.GetSoftwareFormat(rate, mode, raw); });
}
Result System::SetOutput(OutputType type) const {
    return With(id, [&](auto& s) { return s.SetOutput(type); });
}
Result System::GetOutput(OutputType& type) const {
    return With(id, [&](auto& s) { return s.GetOutput(type); });
}
Result System::SetOutputFile(const std::string& path) const {
    return With(id, [&](auto& s) { return s.SetOutputFile(path); });
}
Result System::SetClock(Clock clock) const {
    return With(id, [&](auto& s) { return s.SetClock(std::move(clock)); });
}
Result System::SetDSPBufferSize(unsigned int length, int numBuffers) const {
    return With(id, [&](auto& s) { return s.SetDSPBufferSize(length, numBuffers); });
}
Result System::GetDSPBufferSize(unsigned int& length, int& numBuffers) const {
    return With(id, [&](auto& s) { return s.GetDSPBufferSize(length, numBuffers); });
}
// The flags and the driver data are left unnamed because they are ignored; only maxChannels
// reaches the system.
Result System::Init(int maxChannels, unsigned int, void*) const {
    return With(id, [&](auto& s) { return s.Init(maxChannels); });
}
Result System::Update() const {
    return With(id, [&](auto& s) { return s.Update(); });
}
// Clears the id whatever the result, unlike Sound::Release and DSP::Release, which keep it on
// failure. Only this handle is cleared; copies keep the old id.
Result System::Release() {
    const Result r = detail::ReleaseSystem(id.system);
    id = {};
    return r;
}
Result System::GetMasterChannelGroup(ChannelGroup& group) const {
    return With(id, [&](auto& s) { return s.GetMasterChannelGroup(group); });
}
Result System::CreateChannelGroup(const std::string& name, ChannelGroup& group) const {
    return With(id, [&](auto& s) { return s.CreateChannelGroup(name, group); });
}
// Shares one implementation with CreateSoundFromMemory: here the path pointer is set and the data
// is null with size 0, there the path pointer is null.
Result System::CreateSound(const std::string& path, unsigned int mode, Sound& sound) const {
    return With(id, [&](auto& s) { return s.CreateSound(&path, nullptr, 0, mode, sound); });
}
Result System::CreateSoundFromMemory(const void* data, size_t size, unsigned int mode,
                                     Sound& sound) const {
    return With(id, [&](auto& s) { return s.CreateSound(nullptr, data, size, mode, sound); });
}
Result System::PlaySound(Sound sound, ChannelGroup group, bool paused, Channel& channel) const {
    return With(id, [&](auto& s) { return s.PlaySound(sound, group, paused, channel); });
}
Result System::CreateDSPByType(DspType type, DSP& dsp) const {
    return With(id, [&](auto& s) { return s.CreateDSPByType(type, dsp); });
}
Result System::CreateDSP(const DspDescription& description, DSP& dsp) const {
    return With(id, [&](auto& s) { return s.CreateDSP(description, dsp); });
}
Result System::GetChannelsPlaying(int& channels) const {
    return With(id, [&](auto& s) { return s.GetChannelsPlaying(channels); });
}
// n starts at 0, so when the system is not found playing becomes false and r still carries
// InvalidHandle. With 3 channels playing, n > 0 gives true.
Result System::IsAnyChannelPlaying(bool& playing) const {
    int n = 0;
    const Result r = GetChannelsPlaying(n);
    playing = n > 0;
    return r;
}
// MixedFrames returns a plain count, so the lambda supplies the Ok that With expects. On
// InvalidHandle, frames is left as it was.
Result System::GetMixedFrames(long long& frames) const {
    return With(id, [&](auto& s) {
        frames = s.MixedFrames();
        return Result::Ok;
    });
}

// ---- Sound, Channel, ChannelGroup, DSP: thin forwards to their system ------------------------

Result Sound::GetLength(unsigned int& ms) const {
    return With(id, [&](auto& s) { return s.SoundLength(id, ms); });
}
Result Sound::GetDefaultFrequency(float& hz) const {
    return With(id, [&](auto& s) { return s.SoundFrequency(id, hz); });
}
// The id is cleared only on Ok, so after a failure the handle still names the sound and the call
// can be repeated. Copies of the handle are not touched.
Result Sound::Release() {
    const Result r = With(id, [&](auto& s) { return s.SoundRelease(id); });
    if (r == Result::Ok) id = {};
    return r;
}

namespace {
using Op = detail::SystemImpl::ChannelOp;
// One entry point for the channel operations, with a pointer slot for each value type. A wrapper
// fills the slot its op uses and passes null for the others; the compiler does not check that
// pairing, so a new op must match what ChannelCall expects. Setters pass the address of their own
// by-value parameter, which is valid only until the call returns. For example, SetVolume(0.5f)
// hands over &v with flag, count and ms null, while GetVolume passes the caller's variable in the
// same slot.
Result Call(const HandleId& id, Op op, bool* flag, int* count, float* value, unsigned int* ms) {
    return With(id, [&](auto& s) { return s.ChannelCall(id, op, flag, count, value, ms); });
}
}  // namespace

Result Channel::SetPaused(bool paused) const { return Call(id, Op::SetPaused, &paused, nullptr, nullptr, nullptr); }
Result Channel::GetPaused(bool& paused) const { return Call(id, Op::GetPaused, &paused, nullptr, nullptr, nullptr); }
Result Channel::Stop() const { return Call(id, Op::Stop, nullptr, nullptr, nullptr, nullptr); }
Result Channel::IsPlaying(bool& playing) const {
    // Set before the lookup, so a handle whose system is gone reads as not playing even if the
    // caller ignores the Result.
    playing = false;
    return Call(id, Op::IsPlaying, &playing, nullptr, nullptr, nullptr);
}
Result Channel::SetLoopCount(int count) const { return Call(id, Op::SetLoop, nullptr, &count, nullptr, nullptr); }
Result Channel::GetLoopCount(int& count) const { return Call(id, Op::GetLoop, nullptr, &count, nullptr, nullptr); }
Result Channel::SetFrequency(float f) const { return Call(id, Op::SetFreq, nullptr, nullptr, &f, nullptr); }
Result Channel::GetFrequency(float& f) const { return Call(id, Op::GetFreq, nullptr, nullptr, &f, nullptr); }
Result Channel::SetPosition(unsigned int ms) const { return Call(id, Op::SetPos, nullptr, nullptr, nullptr, &ms); }
Result Channel::GetPosition(unsigned int& ms) const { return Call(id, Op::GetPos, nullptr, nullptr, nullptr, &ms); }
Result Channel::SetVolume(float v) const { return Call(id, Op::SetVolume, nullptr, nullptr, &v, nullptr); }
Result Channel::GetVolume(float& v) const { return Call(id, Op::GetVolume, nullptr, nullptr, &v, nullptr); }

// The system is found through the group's id alone; the unit's id is passed along whole and is not
// compared with the group's system here.
Result ChannelGroup::AddDSP(int index, DSP dsp) const {
    return With(id, [&](auto& s) { return s.GroupAddDsp(id, index, dsp.id); });
}
Result ChannelGroup::RemoveDSP(DSP dsp) const {
    return With(id, [&](auto& s) { return s.GroupRemoveDsp(id, dsp.id); });
}
Result ChannelGroup::GetNumDSPs(int& count) const {
    return With(id, [&](auto& s) { return s.GroupNumDsps(id, count); });
}
Result ChannelGroup::GetDSP(int index, DSP& dsp) const {
    return With(id, [&](auto& s) { return s.GroupGetDsp(id, index, dsp); });
}
Result ChannelGroup::Stop() const {
    return With(id, [&](auto& s) { return s.GroupStop(id); });
}
Result ChannelGroup::GetName(std::string& name) const {
    return With(id, [&](auto& s) { return s.GroupName(id, name); });
}

namespace {
// Adds a second lookup to With: first the system, then the unit inside it. Either one failing
// gives InvalidHandle without running f, so f can rely on a live unit.
template <typename F>
Result WithUnit(const HandleId& id, F&& f) {
    return With(id, [&](auto& s) {
        dsp::DspUnit* u = s.FindDsp(id);
        return u ? f(*u) : Result::InvalidHandle;
    });
}
}  // namespace

Result DSP::SetParameterFloat(int index, float value) const {
    return WithUnit(id, [&](dsp::DspUnit& u) { return u.SetFloat(index, value); });
}
Result DSP::GetParameterFloat(int index, float& value) const {
    return WithUnit(id, [&](dsp::DspUnit& u) { return u.GetFloat(index, value); });
}
Result DSP::SetParameterInt(int index, int value) const {
    return WithUnit(id, [&](dsp::DspUnit& u) { return u.SetInt(index, value); });
}
Result DSP::GetParameterInt(int index, int& value) const {
    return WithUnit(id, [&](dsp::DspUnit& u) { return u.GetInt(index, value); });
}
Result DSP::GetParameterData(int index, const void** data, unsigned int* length) const {
    return WithUnit(id, [&](dsp::DspUnit& u) { return u.GetData(index, data, length); });
}
// NumParameters, like Type below, returns a bare value that cannot report failure, so the lambda
// adds the Ok itself.
Result DSP::GetNumParameters(int& count) const {
    return WithUnit(id, [&](dsp::DspUnit& u) {
        count = u.NumParameters();
        return Result::Ok;
    });
}
Result DSP::GetType(DspType& type) const {
    return WithUnit(id, [&](dsp::DspUnit& u) {
        type = u.Type();
        return Result::Ok;
    });
}
// Uses With and not WithUnit because the release is an operation of the system, which takes the id
// and not the unit. As with sounds, a failed release leaves the handle usable for another try.
Result DSP::Release() {
    const Result r = With(id, [&](auto& s) { return s.DspRelease(id); });
    if (r == Result::Ok) id = {};
    return r;
}

}  // namespace mixer
