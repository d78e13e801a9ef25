#pragma once
// Plays the working recording through one character's voice effect and reports start, progress
// and end. One instance, on the node "AudioEngine", for the whole run; `instance` points to it
// from its creation on.
//
// Besides playback it serves two feeds: the live spectrum of what plays (ISpectrumDataSource, from
// an analyser at the head of the effect chain) and the mixed output, block by block, for a video
// capture (IAudioDataSource, raised on the mixer thread).
//
//   Begin(path, -1)        make the mixer (or keep it) and load the clip
//   PlayEffect("Devil")    new paused channel, the effect's chain, unpause, OnPlayStarted
//   every frame            mixer update; the frame after the clip ends: OnPlayStopped
//   3 s later              the chain is removed (a new play within those 3 s rebuilds it)
//   End()                  stop, remove the chain, release clip and mixer
//
// Every mixer call goes through CheckResult, which logs a failure and lets the next step run.
// Headless hosts call UseNonRealTimeOutput() first, so the mixer runs in step with the frame
// clock and a run is reproducible.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/audio/ISpectrumDataSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "framework/video_capture/IAudioDataSource.h"
#include "mixer/Mixer.h"

class AudioEngine final : public engine::Component,
                          public ISpectrumDataSource,
                          public Wendor::VideoCapture::IAudioDataSource {
public:
    static constexpr int MAX_CHANNELS = 5;        // channel groups made at start
    static constexpr int FFT_WINDOW_SIZE = 2048;  // spectrum values handed out
    static constexpr int FFT_WINDOW_TYPE = mixer::FFT_WINDOW_BLACKMANHARRIS;  // 5
    static constexpr float PLAY_TICK_INTERVAL_SECS = 0.2f;  // period of OnPlayTick
    static inline float REMOVE_EFFECT_DELAY = 3.0f;         // s from the end of a play to removal
    static constexpr int NUM_EFFECTS = 24;

    static inline AudioEngine* instance = nullptr;

    // One channel group and the channel last started on it (null when none).
    struct SChannelGroup {
        mixer::ChannelGroup channelGroup;
        mixer::Channel channel;
    };
    // One installed unit and the group it went to.
    struct SDSP {
        mixer::DSP dsp;
        mixer::ChannelGroup channelGroup;
    };

    AudioEngine();
    ~AudioEngine() override;

    // Headless hosts, before Begin: the mixer mixes inside its update, as far as the frame clock
    // (engine::Time::realtimeSinceStartup) has advanced; with a path, every block is also written
    // to that 32-bit float WAV file. RestoreDefaultOutput() undoes it.
    static void UseNonRealTimeOutput(const std::string& wavPath = {});
    static void RestoreDefaultOutput();

    // Mixer and clip ------------------------------------------------------------------------
    // systemFrequency <= 0: the mixer's default rate. A rate the mixer refuses leaves the default
    // in force. A missing file initialises the mixer and loads nothing.
    void Begin(const std::string& soundFilePath, int systemFrequency);
    bool IsInitialized() const;
    void End();
    bool CreateSound(const std::string& filePath);  // true when the mixer loaded it

    // Playback ------------------------------------------------------------------------------
    // effect = the selected character's node name. Rebuilds channel and chain unless the same
    // effect is prepared and no removal is pending.
    void PlayEffect(const std::string& effect);
    void PrepareForPlay(const std::string& effect);  // paused channel plus the effect's chain
    void PlayPrepared();                             // unpause, OnPlayStarted, tick routine
    void StopPlaying();                              // OnPlayStopped follows in the next frame
    bool IsPlaying() const;                          // a paused channel counts
    void RemoveEffect();                             // all units go; volume 1, speed 1
    void SetEffect(const std::string& effect);       // installs the named effect's chain
    void SetChannelsFrequencyFactor(float factor);   // speed and pitch; negative = backwards
    void SetChannelsPosition(uint32_t position);     // ms
    uint32_t GetChannelPosition(int i) const;        // ms on group 0; i is not used
    void SetVolume(float volume);                    // linear, 1 = unchanged
    float GetPitchShift(int dspPitchShiftIndex) const;
    void SetPitchShift(int dspPitchShiftIndex, float pitch);
    float GetSoundFrequency() const { return gSoundFrequency; }
    bool CheckResult(mixer::Result result) const;  // true on success; logs real failures

    // Effect catalogue ----------------------------------------------------------------------
    float GetPlayingStepInterval() const;  // 1/15 s for the four effects that change, else 0
    void OnPlayingStep();                  // one step of those effects
    std::vector<std::string> GetEffectNames() const;  // the 24 names, in catalogue order

    // Unit installation (all on channel group 0 unless channelIndex is -1: the master group)
    mixer::DSP CreateAndAddDSP(int channelIndex, mixer::DspType type);
    void AddDSP(int channelIndex, mixer::DSP dsp);
    void AddFFTSpectrum();
    void CreateAndAddCaptureOutputDSP();
    mixer::DSP AddPitchShift(int channelIndex, float pitch, float fftSize, float overlap,
                             float maxChannels);
    mixer::DSP AddEcho(int channelIndex, float delay, float feedback, float dryLevel,
                       float wetLevel);
    mixer::DSP AddFlange(int channelIndex, float mix, float depth, float rate);
    mixer::DSP AddSfxReverb(int channelIndex, float decayTime, float earlyDelay, float lateDelay,
                            float hfReference, float hfDecayRatio, float diffusion, float density,
                            float lowShelfFrequency, float lowShelfGain, float highCut,
                            float earlyLateMix, float wetLevel, float dryLevel);

    // ISpectrumDataSource: FFT_WINDOW_SIZE magnitudes of the analyser, zeros on the first read
    // after it was installed, null when no chain is installed.
    const float* GetSpectrumData() override;
    int GetSamplingFrequency() override { return gSystemFrequency; }
    float GetFrequencyFactor() override { return gChannelsFrequencyFactor; }

    // IAudioDataSource
    engine::EventHandle RegisterOnCaptureOutput(CaptureOutputCallback callback) override;
    void UnregisterOnCaptureOutput(engine::EventHandle callback) override;
    int GetSampleRate() override { return gSystemFrequency; }
    int GetBufferSizeInSamples() override { return static_cast<int>(gDspBufferSize); }

    // Events (copy-on-write lists; OnCaptureOutput is raised on the mixer thread)
    engine::SharedEvent<uint32_t, float> OnPlayStarted;  // length ms, speed factor
    engine::SharedEvent<> OnPlayStopped;
    engine::SharedEvent<uint32_t, uint32_t, float> OnPlayTick;  // position ms, length ms, factor
    engine::SharedEvent<const float*, int> OnCaptureOutput;     // block, valid length

    // Read-only state, for the play screen's tools and for tests
    const std::string* GetCurrentEffect() const {
        return hasCurrentEffect ? &currentEffect : nullptr;
    }
    bool IsRemovalPending() const { return removalRoutine != 0; }
    bool IsSoundLoaded() const { return static_cast<bool>(gSound); }
    uint32_t GetSoundLength() const { return gSoundLength; }
    const std::vector<SDSP>& GetInstalledDSPs() const { return gDSPs; }
    const std::vector<mixer::DSP>& GetPitchShifters() const { return gDSPsPitchShift; }
    mixer::Channel GetChannel() const;  // the channel of group 0, or null
    const mixer::System& GetSystem() const { return gSystem; }

    // Effect names (set by InitEffectNames, in catalogue order)
    std::string EFFECT_HELIUM, EFFECT_DEVIL, EFFECT_ROBOT, EFFECT_ALIEN, EFFECT_DARTH_VADER,
        EFFECT_SQUIRREL, EFFECT_ET, EFFECT_HAMSTER, EFFECT_DUCK, EFFECT_GIANT, EFFECT_OVERLORD,
        EFFECT_ZOMBIE, EFFECT_MONSTER, EFFECT_OGRE, EFFECT_BACKWARDS, EFFECT_TERMINATOR,
        EFFECT_SANTA_CLAUS, EFFECT_DRUNK, EFFECT_LOW_BATTERY, EFFECT_DEATH, EFFECT_RABBIT,
        EFFECT_ROBOT_MECHA, EFFECT_MONKEY_RAPPER, EFFECT_POOP;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void InitEffectNames();
    void InitEffectsParams();
    void ApplyEffectChain(const std::string& effect);
    void HandlePlayStopped(bool scheduleRemoval);
    void StopPlayRoutines();
    engine::Routine TickRoutine();
    engine::Routine RemoveEffectRoutine();
    engine::Routine PlayingStepRoutine(float interval);
    static mixer::Result CaptureDspRead(mixer::DspState* state, const float* inBuffer,
                                        float* outBuffer, unsigned int length, int inChannels,
                                        int* outChannels);

    // Playback state
    bool wasPlaying = false;
    std::string currentEffect;
    bool hasCurrentEffect = false;  // currentEffect is null when false
    std::vector<float> fftSpectrum;
    mixer::System gSystem;
    mixer::Sound gSound;
    int gNumChannels = 1;
    mixer::ChannelGroup gMasterChannelGroup;
    std::vector<SChannelGroup> gChannelGroups;
    std::vector<SDSP> gDSPs;
    std::vector<mixer::DSP> gDSPsPitchShift;
    mixer::DSP gDSPFFTSpectrum;
    bool fftSpectrumDspJustAdded = false;
    mixer::OutputType gOutputType = mixer::OutputType::AutoDetect;
    int gSystemFrequency = 0;
    unsigned int gDspBufferSize = 0;
    int gDspNumBuffers = 0;
    float gSoundFrequency = 0.0f;
    uint32_t gSoundLength = 0;
    float gChannelsFrequencyFactor = 1.0f;
    engine::RoutineHandle tickRoutine = 0;
    engine::Seconds tickWait;  // the one 0.2 s wait, reused by every tick
    engine::RoutineHandle playingStepRoutine = 0;
    engine::RoutineHandle removalRoutine = 0;  // a removal is pending while set

    // Capture (the buffer and the flag are shared with the mixer thread)
    std::vector<float> captureDspBuffer;
    mixer::DspDescription captureOutputDspDesc{};
    std::atomic<bool> captureOutputDspJustAdded{false};

    // Parameter values of the chains, parsed once from decimal texts (see InitEffectsParams)
    float n0_0f = 0, n0_1f = 0, n0_45f = 0, n0_48f = 0, n0_6f = 0, n0_64f = 0, n0_7f = 0,
          n0_75f = 0, n0_8f = 0, n0_85f = 0, n0_95f = 0, n1_0f = 0, n1_1f = 0, n1_15f = 0,
          n1_2f = 0, n1_45f = 0, n1_6f = 0, n2_0f = 0, n5_0f = 0, n12_0f = 0, n20_0f = 0,
          n40_0f = 0, n50_0f = 0, n55_0f = 0, n75_0f = 0, n81_0f = 0, n85_0f = 0, n100_0f = 0,
          n250_0f = 0, n325_0f = 0, n400_0f = 0, n450_0f = 0, n4000_0f = 0, n4500_0f = 0,
          n5000_0f = 0, n20000_0f = 0, nm5_0f = 0, nm6_0f = 0, nm10_0f = 0, nm60_0f = 0;
    int nm1 = 0, n0 = 0, n1 = 0, n4 = 0, n256 = 0, n512 = 0, n1024 = 0, n2048 = 0;
};
