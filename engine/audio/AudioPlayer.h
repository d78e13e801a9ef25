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
// Main-thread API. The device's callback never waits on the main thread: speed, volume and loop
// are atomics; clip, play, stop, pause and seek travel to it through a single-producer ring of
// commands; it publishes its position, whether it plays and the sequence number of the last command
// it applied, and writes its output into a ring of atomics that GetSpectrumData copies from. A
// replaced clip is released on the main thread once the callback has applied the command that
// replaced it. Until the callback has applied the latest command, isPlaying() and timeSamples()
// answer from what the main thread asked for.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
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
    static constexpr size_t COMMANDS = 64;               // ring of commands to the renderer
    static constexpr size_t RING = 2 * HISTORY_SAMPLES;  // room to write while a window is copied

    struct Command {
        enum class Type : uint8_t { SetClip, Play, Stop, Pause, UnPause, Seek } type = Type::Stop;
        AudioClip* clip = nullptr;  // SetClip; kept alive by the main thread (see retired)
        double position = 0.0;      // Play: where to start; Seek: where to go
        uint64_t sequence = 0;
    };

    static void RenderCallback(void* self, unsigned char* stream, int len);
    void Render(float* out, int frames);            // the renderer: never blocks
    void Apply(const Command& command);             // on the renderer
    float ReadClip(double at, bool looping) const;  // on the renderer
    void Send(Command command);  // main thread; waits only while the ring is full
    void ReleaseRetired();       // main thread
    bool Settled() const;        // the renderer has applied every command sent

    unsigned int device = 0;  // SDL audio device id; 0 = frame clock
    int rate = DEFAULT_OUTPUT_RATE;

    // Main thread to renderer.
    std::atomic<float> speed{1.0f};
    std::atomic<float> gain{1.0f};
    std::atomic<bool> looping{false};
    std::unique_ptr<Command[]> commands;
    alignas(64) std::atomic<size_t> commandHead{0};  // next to read (renderer)
    alignas(64) std::atomic<size_t> commandTail{0};  // next to write (main)

    // Renderer to main thread.
    std::atomic<uint64_t> appliedSequence{0};
    std::atomic<bool> renderPlaying{false};
    std::atomic<double> renderPosition{0.0};
    std::unique_ptr<std::atomic<float>[]> history;  // the last RING output samples (pre-volume)
    std::atomic<uint64_t> historyWritten{0};        // samples written so far
    std::atomic<bool> producedOutput{false};

    // Renderer only.
    AudioClip* renderClip = nullptr;
    bool playing = false;
    double position = 0.0;  // read position in clip frames

    // Main thread only.
    std::shared_ptr<AudioClip> currentClip;
    std::vector<std::pair<uint64_t, std::shared_ptr<AudioClip>>> retired;  // freed once applied
    uint64_t sentSequence = 0;
    bool askedPlaying = false;
    double askedPosition = 0.0;
    double clockSeconds = 0.0;
    long long renderedFrames = 0;
    std::vector<float> scratch;
    std::vector<float> window;
    std::unique_ptr<SpectrumAnalyzer> analyzer;
};

}  // namespace engine
