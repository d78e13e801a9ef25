#pragma once
// A plain audio player: plays an AudioClip once or looping, at a speed multiplier (`pitch`: 2 is
// twice as fast and an octave up, negative plays backwards), and reports where it reads and the
// spectrum of what it plays.
//
// Output:
//   Auto       - an SDL playback device when one opens (its callback thread renders), otherwise
//                the frame clock;
//   FrameClock - no device: Update(), called once per frame, renders Time::unscaledDeltaTime()
//                worth of output (headless runs, reproducible tests).
// The output is mono at outputSampleRate(); the clip is read with linear interpolation, its
// channels mixed down.
//
// The spectrum is taken from the player's signal before `volume`: a player at volume 0 is silent
// yet still analyses what it plays (the recorder's monitor player works that way, so the speakers
// never feed back into the microphone).
//
// Main-thread API. The device thread and the API share the play state under one short lock; the
// FFT runs outside it.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SpectrumAnalyzer.h"

namespace engine {

class AudioPlayer {
public:
    enum class Output { Auto, FrameClock };
    static constexpr int DEFAULT_OUTPUT_RATE = 48000;
    static constexpr int HISTORY_SAMPLES = 2 * SpectrumAnalyzer::MAX_BANDS;  // output kept

    // `outputRate` is asked of the device (which may choose another) and used by the frame clock.
    explicit AudioPlayer(Output output = defaultOutput, int outputRate = DEFAULT_OUTPUT_RATE);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // What and how to play. Changing the clip stops the player.
    void SetClip(std::shared_ptr<AudioClip> clip);
    std::shared_ptr<AudioClip> clip() const;
    void SetLoop(bool loop);
    bool loop() const;
    void SetPitch(float pitch);  // non-finite values are ignored
    float pitch() const;
    void SetVolume(float volume);  // clamped to 0..1
    float volume() const;

    // Play from the start of the clip; Stop rewinds. Without a clip Play does nothing.
    void Play();
    void Stop();
    // Pause keeps the read position; UnPause goes on from it (a video's sound works so).
    void Pause();
    void UnPause();
    // Moves the read position (clamped to the clip); kept while paused or stopped until Play.
    void SetTimeSamples(int frame);
    bool isPlaying() const;
    // The frame of the clip being read; 0 when stopped.
    int timeSamples() const;

    bool usesDevice() const { return device != 0; }
    int outputSampleRate() const { return rate; }

    // Frame clock: renders one frame of output. Call once per frame; no effect with a device.
    void Update();

    // Magnitude spectrum of the latest output (see SpectrumAnalyzer), `count` bands from 0 Hz to
    // half the output rate. Zeros before any output. count: a power of two in 64..8192; channel:
    // 0 (the output is mono); else std::invalid_argument.
    void GetSpectrumData(float* out, int count = 2048, int channel = 0);

    // The output used by players created without one (--headless picks FrameClock).
    static void SetDefaultOutput(Output output) { defaultOutput = output; }

private:
    static inline Output defaultOutput = Output::Auto;
    static void RenderCallback(void* self, unsigned char* stream, int len);
    void Render(float* out, int frames);  // takes the lock
    float ReadClip(double at) const;      // under the lock

    unsigned int device = 0;  // SDL audio device id; 0 = frame clock
    int rate = DEFAULT_OUTPUT_RATE;

    mutable std::mutex lock;
    // Guarded by lock:
    std::shared_ptr<AudioClip> currentClip;
    bool looping = false;
    float speed = 1.0f;
    float gain = 1.0f;
    bool playing = false;
    double position = 0.0;       // read position in clip frames
    std::vector<float> history;  // ring of the last HISTORY_SAMPLES output samples (pre-volume)
    size_t historyWrite = 0;     // next index in history
    bool producedOutput = false;

    // Main thread only:
    double clockSeconds = 0.0;
    long long renderedFrames = 0;
    std::vector<float> scratch;
    std::vector<float> window;
    std::unique_ptr<SpectrumAnalyzer> analyzer;
};

}  // namespace engine
