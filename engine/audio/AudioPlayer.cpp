#include "engine/audio/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/audio/SdlAudioLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

AudioPlayer::AudioPlayer(Output output, int outputRate)
    : rate(outputRate > 0 ? outputRate : DEFAULT_OUTPUT_RATE),
      history(static_cast<size_t>(HISTORY_SAMPLES), 0.0f) {
    if (output != Output::Auto) return;
    if (const std::string& why = SdlAudioLibrary::AudioUnavailable(); !why.empty()) {
        Log::Info("AudioPlayer -> no audio device, frame clock: " + why);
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
    device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        Log::Info(std::string("AudioPlayer -> no audio device, frame clock: ") + sdl.GetError());
        return;
    }
    rate = have.freq;
    sdl.PauseAudioDevice(device, 0);
}

AudioPlayer::~AudioPlayer() {
    if (device != 0) SdlAudioLibrary::Get().CloseAudioDevice(device);  // waits for a callback
}

void AudioPlayer::SetClip(std::shared_ptr<AudioClip> clip) {
    std::lock_guard guard(lock);
    currentClip = std::move(clip);
    playing = false;
    position = 0.0;
}

std::shared_ptr<AudioClip> AudioPlayer::clip() const {
    std::lock_guard guard(lock);
    return currentClip;
}

void AudioPlayer::SetLoop(bool value) {
    std::lock_guard guard(lock);
    looping = value;
}

bool AudioPlayer::loop() const {
    std::lock_guard guard(lock);
    return looping;
}

void AudioPlayer::SetPitch(float value) {
    if (!std::isfinite(value)) return;
    std::lock_guard guard(lock);
    speed = value;
}

float AudioPlayer::pitch() const {
    std::lock_guard guard(lock);
    return speed;
}

void AudioPlayer::SetVolume(float value) {
    std::lock_guard guard(lock);
    gain = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : gain;
}

float AudioPlayer::volume() const {
    std::lock_guard guard(lock);
    return gain;
}

void AudioPlayer::Play() {
    std::lock_guard guard(lock);
    if (!currentClip) return;
    playing = true;
    position = speed < 0.0f ? currentClip->samples() - 1 : 0.0;
}

void AudioPlayer::Stop() {
    std::lock_guard guard(lock);
    playing = false;
    position = 0.0;
}

void AudioPlayer::Pause() {
    std::lock_guard guard(lock);
    playing = false;
}

void AudioPlayer::UnPause() {
    std::lock_guard guard(lock);
    if (currentClip) playing = true;
}

void AudioPlayer::SetTimeSamples(int frame) {
    std::lock_guard guard(lock);
    if (!currentClip) return;
    position = std::clamp(frame, 0, std::max(0, currentClip->samples() - 1));
}

bool AudioPlayer::isPlaying() const {
    std::lock_guard guard(lock);
    return playing;
}

int AudioPlayer::timeSamples() const {
    std::lock_guard guard(lock);
    return playing ? static_cast<int>(std::floor(position)) : 0;
}

void AudioPlayer::Update() {
    if (device != 0) return;
    clockSeconds += static_cast<double>(Time::unscaledDeltaTime());
    const long long due = static_cast<long long>(std::floor(clockSeconds * rate));
    const int frames = static_cast<int>(due - renderedFrames);
    if (frames <= 0) return;
    if (scratch.size() < static_cast<size_t>(frames)) scratch.resize(static_cast<size_t>(frames));
    Render(scratch.data(), frames);
    renderedFrames = due;
}

void AudioPlayer::RenderCallback(void* self, unsigned char* stream, int len) {
    static_cast<AudioPlayer*>(self)->Render(reinterpret_cast<float*>(stream),
                                            len / static_cast<int>(sizeof(float)));
}

float AudioPlayer::ReadClip(double at) const {
    const AudioClip& clip = *currentClip;
    const int length = clip.samples();
    const int channels = clip.channels();
    const auto mono = [&](int frame) {
        if (!looping && (frame < 0 || frame >= length)) return 0.0f;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += clip.Sample(frame, c);
        return sum / static_cast<float>(channels);
    };
    const int i0 = static_cast<int>(std::floor(at));
    const float frac = static_cast<float>(at - i0);
    const float s0 = mono(i0);
    return frac == 0.0f ? s0 : s0 + (mono(i0 + 1) - s0) * frac;
}

void AudioPlayer::Render(float* out, int frames) {
    std::lock_guard guard(lock);
    for (int f = 0; f < frames; ++f) {
        float sample = 0.0f;
        if (playing && currentClip) {
            sample = ReadClip(position);
            const int length = currentClip->samples();
            position += static_cast<double>(speed) * currentClip->frequency() / rate;
            if (position >= length || position < 0.0) {
                if (looping) {
                    position = std::fmod(position, static_cast<double>(length));
                    if (position < 0.0) position += length;
                    if (position >= length) position = 0.0;
                } else {
                    playing = false;
                    position = 0.0;
                }
            }
        }
        history[historyWrite] = sample;
        historyWrite = (historyWrite + 1) % history.size();
        out[f] = sample * gain;
    }
    if (frames > 0) producedOutput = true;
}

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
    const size_t n = 2 * static_cast<size_t>(count);
    window.resize(n);
    bool any;
    {
        std::lock_guard guard(lock);
        any = producedOutput;
        // Oldest first: the n samples before historyWrite.
        const size_t size = history.size();
        size_t from = (historyWrite + size - n) % size;
        for (size_t i = 0; i < n; ++i) {
            window[i] = history[from];
            if (++from == size) from = 0;
        }
    }
    if (!any) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    if (!analyzer || analyzer->bands() != count)
        analyzer = std::make_unique<SpectrumAnalyzer>(count);
    analyzer->Compute(window.data(), out);
}

}  // namespace engine
