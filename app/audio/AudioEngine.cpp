/*
 * Plays one loaded clip on a mixer channel through a chain of units and tells listeners when it
 * starts, moves on and ends. Preparing starts the channel paused and applies the effect, and
 * unpausing raises the start event and launches the timed routines. The end of a play is found by
 * polling: each frame compares whether anything plays now with what the frame before saw.
 * Stopping, ending and delayed removal meet in HandlePlayStopped and RemoveEffect, which leave
 * handles at zero or null so that repeated calls do no harm. The capture callback runs on the
 * mixer thread and shares one buffer and one atomic flag with the main thread.
 */
#include "app/audio/AudioEngine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Time.h"
#include "framework/logging/Logger.h"

ENGINE_REGISTER_COMPONENT(AudioEngine);

using Wendor::Logger;

namespace {

void LogStep(const std::string& step) {
    // Callers build the text even when the build drops the write, so a call on a per-frame path
    // would still cost a string each time.
    if constexpr (engine::Application::isDebugBuild) Logger::Write("AudioEngine -> " + step);
}

}  // namespace

// The spectrum array gets its full size once and is only refilled later, so the pointer from
// GetSpectrumData stays valid for a reader on another thread.
AudioEngine::AudioEngine()
    : fftSpectrum(FFT_WINDOW_SIZE, 0.0f), tickWait(PLAY_TICK_INTERVAL_SECS) {}

AudioEngine::~AudioEngine() {
    // Destroyed without OnDestroy (never awoken): free the mixer quietly, no events.
    if (gSystem) gSystem.Release();
    // Another engine may have taken over the pointer since; only the one it still names may clear
    // it.
    if (instance == this) instance = nullptr;
}

void AudioEngine::UseNonRealTimeOutput(const std::string& wavPath) {
    // An empty path selects the output without a file, any other path the WAV writer; both get the
    // same frame clock.
    mixer::System::SetOutputOverride(
        wavPath.empty() ? mixer::OutputType::NoSoundNrt : mixer::OutputType::WavWriter,
        [] { return engine::Time::realtimeSinceStartup(); }, wavPath);
}

void AudioEngine::RestoreDefaultOutput() {
    mixer::System::SetOutputOverride(mixer::OutputType::AutoDetect);
}

void AudioEngine::Awake() {
    // The static CaptureDspRead has no object of its own and finds the engine through this
    // pointer.
    instance = this;
    InitEffectNames();
    InitEffectsParams();
}

void AudioEngine::OnDestroy() {
    // Comes before the pointer is cleared, so a listener told of the stop in End can still reach
    // the engine through it.
    End();
    if (instance == this) instance = nullptr;
}

// ---- Mixer and clip --------------------------------------------------------------------------

void AudioEngine::Begin(const std::string& soundFilePath, int systemFrequency) {
    LogStep("Begin " + soundFilePath + " " + std::to_string(systemFrequency));
    // An existing mixer is kept with its rate: a second Begin with another systemFrequency only
    // loads the clip.
    if (!gSystem) {
        CheckResult(mixer::System::Create(gSystem));
        mixer::SpeakerMode mode = mixer::SpeakerMode::Mono;
        int rawSpeakers = 0;
        // Reads the mixer's default rate first, so gSystemFrequency already holds the fallback if
        // the requested rate is absent or refused.
        CheckResult(gSystem.GetSoftwareFormat(gSystemFrequency, mode, rawSpeakers));
        bool rateTaken = false;
        if (systemFrequency > 0) {
            rateTaken = CheckResult(
                gSystem.SetSoftwareFormat(systemFrequency, mixer::SpeakerMode::Mono, 0));
            if (rateTaken) gSystemFrequency = systemFrequency;
        }
        // Reached with -1, for example: the rate stays the default, but the format must still be
        // set to mono.
        if (!rateTaken)
            CheckResult(gSystem.SetSoftwareFormat(gSystemFrequency, mixer::SpeakerMode::Mono, 0));
        gOutputType = mixer::OutputType::AutoDetect;
        CheckResult(gSystem.SetOutput(gOutputType));
        CheckResult(gSystem.Init(32, mixer::INIT_THREAD_UNSAFE, nullptr));
        CheckResult(gSystem.GetDSPBufferSize(gDspBufferSize, gDspNumBuffers));
        CheckResult(gSystem.GetMasterChannelGroup(gMasterChannelGroup));
        gChannelGroups.clear();
        // Makes groups named "1000" to "1004"; PrepareForPlay puts a channel on the first one
        // only.
        for (int i = 1000; i < 1000 + MAX_CHANNELS; ++i) {
            SChannelGroup group;
            CheckResult(gSystem.CreateChannelGroup(std::to_string(i), group.channelGroup));
            gChannelGroups.push_back(group);
        }
        wasPlaying = false;
    }
    // With an error code, exists returns false on a file system error instead of throwing, and a
    // clip loaded earlier stays in place.
    std::error_code ec;
    if (!soundFilePath.empty() && std::filesystem::exists(soundFilePath, ec))
        CreateSound(soundFilePath);
}

bool AudioEngine::IsInitialized() const { return static_cast<bool>(gSystem); }

void AudioEngine::End() {
    if (!gSystem) return;
    LogStep("End");
    // A play stopped in this frame (StopPlaying, or its end mixed by this frame's update) has not
    // been announced yet, and without a mixer the next update could not announce it.
    // The removal that the stop handling schedules happens right here instead.
    if (IsPlaying() || wasPlaying) HandlePlayStopped(false);
    wasPlaying = false;
    // Must precede the release of the mixer, because the units are taken out of groups that belong
    // to it.
    RemoveEffect();
    if (gSound) {
        CheckResult(gSound.Release());
        gSound = {};
    }
    CheckResult(gSystem.Release());
    // An empty handle is what IsInitialized reports and what makes the next Begin build a new
    // mixer.
    gSystem = {};
    gMasterChannelGroup = {};
    gChannelGroups.clear();
}

bool AudioEngine::CreateSound(const std::string& filePath) {
    LogStep("CreateSound " + filePath);
    // Loads into a local first, so a file that fails to load leaves the current clip usable.
    mixer::Sound sound;
    const bool ok = CheckResult(
        gSystem.CreateSound(filePath, mixer::MODE_CREATE_SAMPLE | mixer::MODE_LOOP_NORMAL, sound));
    if (!ok) return false;
    // A reload replaces the clip; the old one would otherwise stay in memory until End.
    if (gSound) CheckResult(gSound.Release());
    gSound = sound;
    // This rate is the base that SetChannelsFrequencyFactor multiplies; the length goes out with
    // the start and tick events.
    CheckResult(gSound.GetDefaultFrequency(gSoundFrequency));
    CheckResult(gSound.GetLength(gSoundLength));
    return true;
}

// ---- Playback --------------------------------------------------------------------------------

void AudioEngine::PlayEffect(const std::string& effect) {
    if (!gSystem) return;
    LogStep("PlayEffect " + effect);
    if (!gSound) {
        // Nothing would play and no end would ever be reported.
        Logger::WriteWarning("AudioEngine -> PlayEffect without a clip");
        return;
    }
    // Once a play has ended its removal is pending and its channel is finished, so even the same
    // effect needs a new channel. If the same effect is prepared or still playing, its channel is
    // kept and the clip is not rewound.
    if (IsRemovalPending() || !hasCurrentEffect || effect != currentEffect) PrepareForPlay(effect);
    PlayPrepared();
}

void AudioEngine::PrepareForPlay(const std::string& effect) {
    if (!gSystem) return;
    LogStep("PrepareForPlay " + effect);
    // Walks all the groups, not just the first gNumChannels, so no channel of an earlier play
    // survives.
    for (SChannelGroup& group : gChannelGroups) {
        if (!group.channel) continue;
        CheckResult(group.channel.SetPaused(true));
        // A paused channel counts as playing: left alone it would keep IsPlaying() true forever
        // and the end of the new play would never be noticed.
        CheckResult(group.channel.Stop());
        group.channel = {};
    }
    gNumChannels = 1;
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i) {
        mixer::Channel channel;
        // Started paused, so nothing is heard before the chain is in place. The clip is created as
        // looping; a loop count of 0 makes this channel play it once, without which the end would
        // never come.
        if (CheckResult(gSystem.PlaySound(gSound, gChannelGroups[i].channelGroup, true, channel)))
            CheckResult(channel.SetLoopCount(0));
        gChannelGroups[i].channel = channel;
    }
    // Comes after the channels are stored, because SetVolume and SetChannelsFrequencyFactor act
    // only on channels already in gChannelGroups.
    SetEffect(effect);
}

void AudioEngine::PlayPrepared() {
    LogStep("PlayPrepared");
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i)
        if (gChannelGroups[i].channel) CheckResult(gChannelGroups[i].channel.SetPaused(false));
    StopPlayRoutines();  // a repeated start must not leave a second schedule running
    const float interval = GetPlayingStepInterval();
    // An interval of 0 marks an effect that does not change while it plays, so no step routine is
    // started.
    if (interval > 0) playingStepRoutine = StartRoutine(PlayingStepRoutine(interval));
    OnPlayStarted(gSoundLength, gChannelsFrequencyFactor);
    // Checked after OnPlayStarted, so a listener that subscribes to ticks in its start handler
    // still gets them. One that subscribes later gets none until the next start.
    if (!OnPlayTick.Empty()) tickRoutine = StartRoutine(TickRoutine());
}

void AudioEngine::StopPlaying() {
    if (!IsPlaying()) return;
    LogStep("StopPlaying");
    // Only stops the channels. wasPlaying stays as it is, so Update announces this stop in the
    // same way as a clip that ran out.
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i)
        if (gChannelGroups[i].channel) CheckResult(gChannelGroups[i].channel.Stop());
}

bool AudioEngine::IsPlaying() const {
    if (!gSystem) return false;
    // Counts the channels of the whole mixer, whatever group they are on.
    int channels = 0;
    CheckResult(gSystem.GetChannelsPlaying(channels));
    return channels > 0;
}

void AudioEngine::Update() {
    // Sampled before the mixer update. If that update mixes the last block in frame 10, playing is
    // still true there, and frame 11 finds it false with wasPlaying true and announces the end.
    const bool playing = IsPlaying();
    if (gSystem) {
        CheckResult(gSystem.Update());
        if (wasPlaying && !playing) HandlePlayStopped(true);
    }
    wasPlaying = playing;
}

void AudioEngine::HandlePlayStopped(bool scheduleRemoval) {
    LogStep("OnPlayStopped");
    // The routines stop before the event, so no tick or step follows OnPlayStopped.
    StopPlayRoutines();
    OnPlayStopped();
    // A removal left from an earlier play is replaced, so the delay counts from the latest stop.
    if (removalRoutine != 0) StopRoutine(removalRoutine);
    removalRoutine = 0;
    if (scheduleRemoval) removalRoutine = StartRoutine(RemoveEffectRoutine());
}

// Handle 0 means no routine; clearing both here makes it harmless to call this again when nothing
// runs.
void AudioEngine::StopPlayRoutines() {
    if (playingStepRoutine != 0) StopRoutine(playingStepRoutine);
    playingStepRoutine = 0;
    if (tickRoutine != 0) StopRoutine(tickRoutine);
    tickRoutine = 0;
}

engine::Routine AudioEngine::TickRoutine() {
    // Raises first and waits afterwards, so the first tick does not lag one interval behind the
    // start. The loop has no exit of its own: StopPlayRoutines ends it.
    for (;;) {
        OnPlayTick(GetChannelPosition(0), gSoundLength, gChannelsFrequencyFactor);
        co_await tickWait;
    }
}

engine::Routine AudioEngine::RemoveEffectRoutine() {
    co_await engine::Seconds(REMOVE_EFFECT_DELAY);
    removalRoutine = 0;  // RemoveEffect must not stop the routine that is running it
    RemoveEffect();
}

engine::Routine AudioEngine::PlayingStepRoutine(float interval) {
    co_await engine::NextFrame();
    // Due times advance by whole intervals, so frame rounding never makes the period drift.
    double due = engine::Time::time();
    for (;;) {
        OnPlayingStep();
        due += interval;
        // Waits for what is left, not for a full interval. With 1/15 s and a step due at 10.000
        // but run at 10.010, the next is due at 10.067 and the wait is 0.057 s.
        co_await engine::Seconds(due - engine::Time::time());
    }
}

void AudioEngine::RemoveEffect() {
    LogStep("RemoveEffect");
    // A direct call cancels the scheduled removal, which would otherwise strike the chain of a
    // later play.
    if (removalRoutine != 0) StopRoutine(removalRoutine);
    removalRoutine = 0;
    hasCurrentEffect = false;
    currentEffect.clear();
    // Each unit is removed from the group recorded for it, since the capture unit sits on the
    // master group and others on a channel group.
    for (SDSP& unit : gDSPs) {
        CheckResult(unit.channelGroup.RemoveDSP(unit.dsp));
        CheckResult(unit.dsp.Release());
    }
    gDSPs.clear();
    // These are further handles to units just released through gDSPs, so they are dropped without
    // a second release.
    gDSPsPitchShift.clear();
    // With no analyser, GetSpectrumData returns null until a new chain brings one.
    gDSPFFTSpectrum = {};
    SetVolume(1.0f);
    SetChannelsFrequencyFactor(1.0f);
}

void AudioEngine::SetChannelsFrequencyFactor(float factor) {
    // Kept even when no channel exists, because the events and GetFrequencyFactor report it. For a
    // 44100 Hz clip, 2 sets 88200 and -1 sets -44100, which plays backwards.
    gChannelsFrequencyFactor = factor;
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i)
        if (gChannelGroups[i].channel)
            CheckResult(gChannelGroups[i].channel.SetFrequency(gSoundFrequency * factor));
}

void AudioEngine::SetChannelsPosition(uint32_t position) {
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i)
        if (gChannelGroups[i].channel) CheckResult(gChannelGroups[i].channel.SetPosition(position));
}

uint32_t AudioEngine::GetChannelPosition(int) const {
    const mixer::Channel channel = GetChannel();
    unsigned int position = 0;
    // A finished channel fails here without a log entry and reads as position 0.
    if (!channel || !CheckResult(channel.GetPosition(position))) return 0;
    return position;
}

mixer::Channel AudioEngine::GetChannel() const {
    return gChannelGroups.empty() ? mixer::Channel{} : gChannelGroups[0].channel;
}

void AudioEngine::SetVolume(float volume) {
    // The volume is not remembered: a channel started later does not inherit it.
    for (int i = 0; i < gNumChannels && i < static_cast<int>(gChannelGroups.size()); ++i)
        if (gChannelGroups[i].channel) CheckResult(gChannelGroups[i].channel.SetVolume(volume));
}

float AudioEngine::GetPitchShift(int dspPitchShiftIndex) const {
    // The index counts pitch shifters in the order they were installed, not all units; with two of
    // them 0 and 1 are valid. RemoveEffect empties the list and so ends every index.
    if (dspPitchShiftIndex < 0 || dspPitchShiftIndex >= static_cast<int>(gDSPsPitchShift.size())) {
        Logger::WriteError("AudioEngine -> no pitch shifter " + std::to_string(dspPitchShiftIndex));
        return 0.0f;
    }
    float pitch = 0.0f;
    CheckResult(gDSPsPitchShift[static_cast<size_t>(dspPitchShiftIndex)].GetParameterFloat(
        mixer::PITCHSHIFT_PITCH, pitch));
    return pitch;
}

void AudioEngine::SetPitchShift(int dspPitchShiftIndex, float pitch) {
    if (dspPitchShiftIndex < 0 || dspPitchShiftIndex >= static_cast<int>(gDSPsPitchShift.size())) {
        Logger::WriteError("AudioEngine -> no pitch shifter " + std::to_string(dspPitchShiftIndex));
        return;
    }
    CheckResult(gDSPsPitchShift[static_cast<size_t>(dspPitchShiftIndex)].SetParameterFloat(
        mixer::PITCHSHIFT_PITCH, pitch));
}

bool AudioEngine::CheckResult(mixer::Result result) const {
    if (result == mixer::Result::Ok) return true;
    // A finished or stolen channel is the normal end of a play, not a fault.
    if (result != mixer::Result::ChannelStolen && result != mixer::Result::InvalidHandle)
        Logger::WriteError(std::string("AudioEngine -> ") + mixer::ResultString(result));
    // The two quiet codes also give false, so callers that need a value must test the return and
    // not rely on the log.
    return false;
}

// ---- Unit installation -----------------------------------------------------------------------

mixer::DSP AudioEngine::CreateAndAddDSP(int channelIndex, mixer::DspType type) {
    mixer::DSP dsp;
    if (!CheckResult(gSystem.CreateDSPByType(type, dsp))) return {};
    // AddDSP returns nothing, so growth of the list is the sign of success. On refusal it has
    // already released the unit, and its handle must not be passed on.
    const size_t before = gDSPs.size();
    AddDSP(channelIndex, dsp);
    if (gDSPs.size() == before) return {};  // refused: skipped, the chain goes on without it
    if (type == mixer::DspType::PitchShift) gDSPsPitchShift.push_back(dsp);
    if (type == mixer::DspType::Fft) gDSPFFTSpectrum = dsp;
    return dsp;
}

void AudioEngine::AddDSP(int channelIndex, mixer::DSP dsp) {
    mixer::ChannelGroup target;
    // Takes over the unit: it ends up in gDSPs, to be released by RemoveEffect, or is released
    // here. With five groups an index of 5 is logged, leaves target null and takes the release
    // branch.
    if (channelIndex == -1) {
        target = gMasterChannelGroup;
    } else if (channelIndex >= 0 && channelIndex < static_cast<int>(gChannelGroups.size())) {
        target = gChannelGroups[static_cast<size_t>(channelIndex)].channelGroup;
    } else {
        Logger::WriteError("AudioEngine -> no channel group " + std::to_string(channelIndex));
    }
    // At the head (output end): units added one by one run in the order they were added.
    if (!target || !CheckResult(target.AddDSP(mixer::ChannelGroup::DSP_HEAD, dsp))) {
        CheckResult(dsp.Release());
        return;
    }
    gDSPs.push_back(SDSP{dsp, target});
}

void AudioEngine::AddFFTSpectrum() {
    const mixer::DSP dsp = CreateAndAddDSP(0, mixer::DspType::Fft);
    // The window is twice the number of values handed out: 4096 samples give the 2048 that
    // GetSpectrumData copies.
    CheckResult(dsp.SetParameterInt(mixer::FFT_WINDOWSIZE, FFT_WINDOW_SIZE * 2));
    CheckResult(dsp.SetParameterInt(mixer::FFT_WINDOWTYPE, FFT_WINDOW_TYPE));
    fftSpectrumDspJustAdded = true;
}

void AudioEngine::CreateAndAddCaptureOutputDSP() {
    // Fields not set below stay zero, and copying one character less than the array holds keeps
    // the name terminated.
    std::memset(&captureOutputDspDesc, 0, sizeof(captureOutputDspDesc));
    std::strncpy(captureOutputDspDesc.name, "CaptureOutput", sizeof(captureOutputDspDesc.name) - 1);
    captureOutputDspDesc.read = &AudioEngine::CaptureDspRead;
    // Sized here, on the main thread, so the mixer thread never has to allocate it. No capture
    // unit of this mixer can be reading it: the block length is fixed for the mixer's lifetime,
    // so once sized it never grows again.
    if (captureDspBuffer.size() < gDspBufferSize) captureDspBuffer.assign(gDspBufferSize, 0.0f);
    // The release pairs with the exchange in CaptureDspRead: a mixer thread that sees the flag
    // also sees the buffer already sized.
    captureOutputDspJustAdded.store(true, std::memory_order_release);  // before its first block
    mixer::DSP dsp;
    if (CheckResult(gSystem.CreateDSP(captureOutputDspDesc, dsp))) AddDSP(-1, dsp);
}

mixer::Result AudioEngine::CaptureDspRead(mixer::DspState*, const float* inBuffer, float* outBuffer,
                                          unsigned int length, int inChannels, int*) {
    AudioEngine* self = instance;
    if (!self || self->OnCaptureOutput.Empty() || !inBuffer || length == 0)
        return mixer::Result::Ok;
    std::vector<float>& buffer = self->captureDspBuffer;
    if (buffer.size() < length) buffer.assign(length, 0.0f);  // only a block longer than any before
    const int channels = std::max(inChannels, 1);
    // The exchange consumes the flag, so exactly one block after installation goes out as silence,
    // both to the listeners and to the output.
    if (self->captureOutputDspJustAdded.exchange(false, std::memory_order_acq_rel)) {
        std::fill(buffer.begin(), buffer.begin() + length, 0.0f);
        std::fill(outBuffer, outBuffer + static_cast<size_t>(length) * channels, 0.0f);
    } else if (channels == 1) {
        std::copy(inBuffer, inBuffer + length, buffer.begin());
    } else {
        // Samples are interleaved, so frame 3 of channel 1 in stereo is at index 7. Each frame
        // becomes the mean of its channels: 0.2 and 0.6 give 0.4.
        for (unsigned int i = 0; i < length; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += inBuffer[i * channels + c];
            buffer[i] = sum / static_cast<float>(channels);
        }
    }
    // The buffer is overwritten by the next block, so a listener must use or copy it before
    // returning. Only the first `length` values belong to this block.
    self->OnCaptureOutput(buffer.data(), static_cast<int>(length));
    return mixer::Result::Ok;
}

// ---- Data feeds ------------------------------------------------------------------------------

const float* AudioEngine::GetSpectrumData() {
    if (!gDSPFFTSpectrum) return nullptr;
    if (fftSpectrumDspJustAdded) {
        // The analyser has not seen this play yet: its window still holds the previous one.
        fftSpectrumDspJustAdded = false;
        std::fill(fftSpectrum.begin(), fftSpectrum.end(), 0.0f);
        return fftSpectrum.data();
    }
    const void* data = nullptr;
    unsigned int length = 0;
    if (CheckResult(gDSPFFTSpectrum.GetParameterData(mixer::FFT_SPECTRUMDATA, &data, &length)) &&
        data) {
        const auto* spectrum = static_cast<const mixer::FftSpectrum*>(data);
        if (spectrum->numChannels >= 1 && spectrum->spectrum[0]) {
            // Takes half the reported length, limited to the array: 4096 gives 2048 values, while
            // 1024 gives 512 and the rest is zeroed so no older values remain.
            const int n = std::clamp(spectrum->length / 2, 0, FFT_WINDOW_SIZE);
            std::copy(spectrum->spectrum[0], spectrum->spectrum[0] + n, fftSpectrum.begin());
            std::fill(fftSpectrum.begin() + n, fftSpectrum.end(), 0.0f);
        }
    }
    // If the analyser gave no data, this still holds the values of the previous read.
    return fftSpectrum.data();
}

engine::EventHandle AudioEngine::RegisterOnCaptureOutput(CaptureOutputCallback callback) {
    // Keep the returned handle: unregistering goes by it, not by the callback.
    return OnCaptureOutput.Add(std::move(callback));
}

void AudioEngine::UnregisterOnCaptureOutput(engine::EventHandle callback) {
    OnCaptureOutput.Remove(callback);
}
