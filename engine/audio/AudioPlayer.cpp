/*
 * Plays a clip as mono float output. The control methods note what was asked and queue a Command;
 * Render applies the queue and produces samples, called by SDL's audio callback when a device is
 * open and by Update, paced by frame time, when none is. Clip changes and transport go through the
 * queue, while pitch, volume and loop are plain atomics. Render reports back through atomics and
 * the sequence number of the last command applied. It also fills a history ring, from which
 * GetSpectrumData takes its window.
 */
#include "engine/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/audio/SdlAudioLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Without a playback device the app runs on, silent: said once, in words a user can act on.
void NoOutputDevice(const std::string& why) {
    static bool said = false;
    if (said) return;
    said = true;
    Log::Warning("AudioPlayer -> cannot open the default sound output (" + why +
                 "): playing silently; start with --headless to run without a sound card");
}

}  // namespace

AudioPlayer::AudioPlayer(Output output, int outputRate)
    : rate(outputRate > 0 ? outputRate : DEFAULT_OUTPUT_RATE),
      commands(new Command[COMMANDS]),
      history(new std::atomic<float>[RING]) {
    for (size_t i = 0; i < RING; ++i) history[i].store(0.0f, std::memory_order_relaxed);
    if (output != Output::Auto) return;
    if (const std::string& why = SdlAudioLibrary::AudioUnavailable(); !why.empty()) {
        NoOutputDevice(why);
        return;
    }
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = RenderCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the frequency may differ from what was asked. SDL converts format and channel count
    // itself, so Render can count on mono floats.
    device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        const char* why = sdl.GetError();
        NoOutputDevice(why && *why ? why : "no playback device");
        return;
    }
    // SDL opens a device paused, so `rate` is settled before the first callback can read it.
    rate = have.freq;
    sdl.PauseAudioDevice(device, 0);
}

AudioPlayer::~AudioPlayer() {
    if (device != 0) SdlAudioLibrary::Get().CloseAudioDevice(device);  // waits for a callback
}

// The queue has one producer, so the control methods must not be called from several threads at
// once. The sequence number is what Settled and ReleaseRetired compare later.
void AudioPlayer::Send(Command command) {
    command.sequence = ++sentSequence;
    // Both counters keep growing and are reduced only when indexing, so their difference is the
    // number of waiting commands: tail 10 and head 7 means three.
    const size_t tail = commandTail.load(std::memory_order_relaxed);
    // Full only when the callback has not run for COMMANDS calls: it runs every few ms.
    while (tail - commandHead.load(std::memory_order_acquire) == COMMANDS)
        std::this_thread::yield();
    commands[tail % COMMANDS] = command;
    // Release order makes the filled slot visible before the new tail; the acquire load in Render
    // is its counterpart.
    commandTail.store(tail + 1, std::memory_order_release);
    // The frame clock renders on this thread: apply at once, as a device would soon.
    if (device == 0) Render(nullptr, 0);
    ReleaseRetired();
}

// Each entry carries the number of the SetClip command that replaced the clip. With number 5, the
// clip stays while 4 is the last applied and is let go at 5. Doing this here keeps the renderer
// from having to free memory.
void AudioPlayer::ReleaseRetired() {
    const uint64_t applied = appliedSequence.load(std::memory_order_acquire);
    std::erase_if(retired, [applied](const auto& r) { return r.first <= applied; });
}

// False while a command is still waiting. isPlaying and timeSamples then answer from the asked
// values, so isPlaying() is true right after Play() even if no callback has run.
bool AudioPlayer::Settled() const {
    return appliedSequence.load(std::memory_order_acquire) == sentSequence;
}

void AudioPlayer::SetClip(std::shared_ptr<AudioClip> clip) {
    // The renderer may read the old clip until it applies this command.
    if (currentClip) retired.emplace_back(sentSequence + 1, std::move(currentClip));
    // The old clip was filed under sentSequence + 1, the number Send gives the command below, so
    // no other Send may come in between.
    currentClip = std::move(clip);
    askedPlaying = false;
    askedPosition = 0.0;
    Send({Command::Type::SetClip, currentClip.get(), 0.0});
}

std::shared_ptr<AudioClip> AudioPlayer::clip() const { return currentClip; }

void AudioPlayer::SetLoop(bool value) { looping.store(value, std::memory_order_relaxed); }

bool AudioPlayer::loop() const { return looping.load(std::memory_order_relaxed); }

void AudioPlayer::SetPitch(float value) {
    // A NaN pitch would make the play position NaN, which passes both range tests in Render.
    if (std::isfinite(value)) speed.store(value, std::memory_order_relaxed);
}

float AudioPlayer::pitch() const { return speed.load(std::memory_order_relaxed); }

void AudioPlayer::SetVolume(float value) {
    if (std::isfinite(value)) gain.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
}

float AudioPlayer::volume() const { return gain.load(std::memory_order_relaxed); }

void AudioPlayer::Play() {
    if (!currentClip) return;
    askedPlaying = true;
    // Backward play starts on the last frame, 999 of 1000. From 0 the first step would fall below
    // zero and end a clip that does not loop.
    askedPosition = pitch() < 0.0f ? currentClip->samples() - 1 : 0.0;
    Send({Command::Type::Play, nullptr, askedPosition});
}

void AudioPlayer::Stop() {
    askedPlaying = false;
    askedPosition = 0.0;
    Send({Command::Type::Stop, nullptr, 0.0});
}

// The renderer keeps its position, from which UnPause goes on, although timeSamples reports 0
// while paused.
void AudioPlayer::Pause() {
    askedPlaying = false;
    Send({Command::Type::Pause, nullptr, 0.0});
}

void AudioPlayer::UnPause() {
    if (!currentClip) return;
    askedPlaying = true;
    Send({Command::Type::UnPause, nullptr, 0.0});
}

void AudioPlayer::SetTimeSamples(int frame) {
    if (!currentClip) return;
    askedPosition = std::clamp(frame, 0, std::max(0, currentClip->samples() - 1));
    Send({Command::Type::Seek, nullptr, askedPosition});
}

bool AudioPlayer::isPlaying() const {
    return Settled() ? renderPlaying.load(std::memory_order_relaxed) : askedPlaying;
}

int AudioPlayer::timeSamples() const {
    if (!Settled()) return askedPlaying ? static_cast<int>(std::floor(askedPosition)) : 0;
    return renderPlaying.load(std::memory_order_relaxed)
               ? static_cast<int>(std::floor(renderPosition.load(std::memory_order_relaxed)))
               : 0;
}

// With a device the callback renders, and this just frees old clips. Without one it renders as
// many frames as the elapsed time calls for and drops the sound, so position and history still
// advance.
void AudioPlayer::Update() {
    if (device != 0) {
        ReleaseRetired();
        return;
    }
    clockSeconds += static_cast<double>(Time::unscaledDeltaTime());
    // The target comes from the total time, so fractions are not lost. At 48000 Hz, steps of
    // 0.01001 s make 480.48, 960.96 and 1441.44 frames due, which renders 480, 480 and then 481.
    const long long due = static_cast<long long>(std::floor(clockSeconds * rate));
    const int frames = static_cast<int>(due - renderedFrames);
    if (frames <= 0) return;
    if (scratch.size() < static_cast<size_t>(frames)) scratch.resize(static_cast<size_t>(frames));
    Render(scratch.data(), frames);
    renderedFrames = due;
    ReleaseRetired();
}

// SDL gives the length in bytes; in mono one float is one frame, so 2048 bytes are 512 frames.
void AudioPlayer::RenderCallback(void* self, unsigned char* stream, int len) {
    static_cast<AudioPlayer*>(self)->Render(reinterpret_cast<float*>(stream),
                                            len / static_cast<int>(sizeof(float)));
}

// Averages the channels of a frame and blends linearly between neighbours: at 10.25, with 0.4 in
// frame 10 and 0.8 in frame 11, the result is 0.5. renderClip must be set.
float AudioPlayer::ReadClip(double at, bool loop) const {
    const AudioClip& clip = *renderClip;
    const int length = clip.samples();
    const int channels = clip.channels();
    const auto mono = [&](int frame) {
        // Without looping, the last frame blends into silence. With it, the index goes on to
        // Sample, which wraps, so the last frame blends into the first.
        if (!loop && (frame < 0 || frame >= length)) return 0.0f;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += clip.Sample(frame, c);
        return sum / static_cast<float>(channels);
    };
    const int i0 = static_cast<int>(std::floor(at));
    const float frac = static_cast<float>(at - i0);
    const float s0 = mono(i0);
    return frac == 0.0f ? s0 : s0 + (mono(i0 + 1) - s0) * frac;
}

// Runs on whichever thread renders; renderClip, playing and position belong to that side. Play and
// UnPause do nothing without a clip.
void AudioPlayer::Apply(const Command& c) {
    switch (c.type) {
        case Command::Type::SetClip:
            renderClip = c.clip;
            playing = false;
            position = 0.0;
            break;
        case Command::Type::Play:
            if (!renderClip) break;
            playing = true;
            position = c.position;
            break;
        case Command::Type::Stop:
            playing = false;
            position = 0.0;
            break;
        case Command::Type::Pause:
            playing = false;
            break;
        case Command::Type::UnPause:
            if (renderClip) playing = true;
            break;
        case Command::Type::Seek:
            position = c.position;
            break;
    }
}

// Applies waiting commands first, then renders. With `frames` 0, `out` may be null: Send uses this
// to apply a command and publish the new state without a device.
void AudioPlayer::Render(float* out, int frames) {
    uint64_t applied = 0;
    size_t head = commandHead.load(std::memory_order_relaxed);
    while (head != commandTail.load(std::memory_order_acquire)) {
        const Command& c = commands[head % COMMANDS];
        Apply(c);
        applied = c.sequence;
        // `c` refers to the slot itself, so the slot is given back only after its last use; from
        // then on Send may overwrite it.
        commandHead.store(++head, std::memory_order_release);
    }
    // Read once per call, so a change of pitch, volume or loop takes effect at the next block, not
    // within one.
    const float step = speed.load(std::memory_order_relaxed);
    const float volumeNow = gain.load(std::memory_order_relaxed);
    const bool loop = looping.load(std::memory_order_relaxed);
    const uint64_t written = historyWritten.load(std::memory_order_relaxed);
    for (int f = 0; f < frames; ++f) {
        float sample = 0.0f;
        if (playing && renderClip) {
            sample = ReadClip(position, loop);
            const int length = renderClip->samples();
            // A step in clip frames per output frame: a 44100 Hz clip on a 48000 Hz output moves
            // 0.91875 at pitch 1 and 1.8375 at pitch 2.
            position += static_cast<double>(step) * renderClip->frequency() / rate;
            if (position >= length || position < 0.0) {
                if (loop) {
                    // For 1000 frames, 1000.5 becomes 0.5 and -0.25 becomes 999.75. A tiny
                    // negative value plus the length can round to the length itself, which the
                    // last test turns into 0.
                    position = std::fmod(position, static_cast<double>(length));
                    if (position < 0.0) position += length;
                    if (position >= length) position = 0.0;
                } else {
                    playing = false;
                    position = 0.0;
                }
            }
        }
        // Stored before the volume is applied, so the spectrum does not change with it. Silent
        // frames are stored too.
        history[(written + static_cast<uint64_t>(f)) % RING].store(sample,
                                                                   std::memory_order_relaxed);
        out[f] = sample * volumeNow;
    }
    if (frames > 0) {
        historyWritten.store(written + static_cast<uint64_t>(frames), std::memory_order_release);
        producedOutput.store(true, std::memory_order_release);
    }
    renderPlaying.store(playing, std::memory_order_relaxed);
    renderPosition.store(position, std::memory_order_relaxed);
    // Written last, with release order, so a thread that sees this number also sees the playing
    // flag and position that include the command. Zero means that no command was applied in this
    // call, and the old number stays.
    if (applied != 0) appliedSequence.store(applied, std::memory_order_release);
}

// Arguments are checked before `out` is touched. `window` and `analyzer` are reused between calls,
// so calls must not overlap.
void AudioPlayer::GetSpectrumData(float* out, int count, int channel) {
    if (!SpectrumAnalyzer::IsValidBandCount(count)) {
        throw std::invalid_argument("GetSpectrumData: " + std::to_string(count) +
                                    " bands is not a power of two in 64..8192");
    }
    if (channel != 0) {
        throw std::invalid_argument("GetSpectrumData: channel " + std::to_string(channel) +
                                    " does not exist, the output is mono");
    }
    if (!out) throw std::invalid_argument("GetSpectrumData: no output array");
    // Twice as many samples as bands go into the analysis: 64 bands take 128.
    const size_t n = 2 * static_cast<size_t>(count);
    window.resize(n);
    ReleaseRetired();
    if (!producedOutput.load(std::memory_order_acquire)) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // Oldest first: the n samples before the write index. The ring holds RING - n samples more,
    // which the renderer may write meanwhile; a copy it overtook is taken again.
    for (;;) {
        const uint64_t end = historyWritten.load(std::memory_order_acquire);
        for (size_t i = 0; i < n; ++i) {
            // Adding RING keeps the unsigned sum from wrapping early on. With end = 10 and n =
            // 128, the first 118 slots read have not been written yet and hold the constructor's
            // zeros.
            const uint64_t at = end + RING - n + i;  // never below zero
            window[i] = history[at % RING].load(std::memory_order_relaxed);
        }
        if (historyWritten.load(std::memory_order_acquire) - end <= RING - n) break;
    }
    if (!analyzer || analyzer->bands() != count)
        analyzer = std::make_unique<SpectrumAnalyzer>(count);
    analyzer->Compute(window.data(), out);
}

}  // namespace engine
