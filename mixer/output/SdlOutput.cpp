/*
 * Plays a BlockSource through SDL, whose callback pulls whole blocks and passes them on in pieces
 * of the size it is asked for. Start takes the audio subsystem, opens the device and unpauses it;
 * Stop undoes this and also cleans up after a failed open. The callback keeps its place between
 * calls in `block` and `used`, which have no lock because nothing else touches them after
 * construction.
 */
#include "mixer/output/SdlOutput.h"

#include <algorithm>
#include <cstring>

#include "mixer/output/SdlAudioLibrary.h"

namespace mixer::detail {

// `used` starts at the full length, so the block counts as spent and the first callback renders
// before it copies.
SdlOutput::SdlOutput(BlockSource& src, int rate, int ch, int length)
    : source(src),
      sampleRate(rate),
      channels(ch),
      blockLength(length),
      block(static_cast<size_t>(length) * ch),
      used(length) {}

SdlOutput::~SdlOutput() { Stop(); }

Result SdlOutput::Start() {
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    if (!sdl.ok() || sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) return Result::OutputInitFailed;
    // Set before the device is opened, because Stop returns early without it and a failed open
    // would leave the subsystem held.
    subsystem = true;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(blockLength);
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if it must
    if (device == 0) {
        Stop();
        return Result::OutputInitFailed;
    }
    sdl.PauseAudioDevice(device, 0);
    return Result::Ok;
}

void SdlOutput::Stop() {
    if (!subsystem) return;  // never started: nothing to close, and no reason to load SDL
    const SdlAudioLibrary& sdl = SdlAudioLibrary::Get();
    if (device != 0) sdl.CloseAudioDevice(device);  // waits for a running callback
    device = 0;
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    subsystem = false;
}

void SdlOutput::Callback(void* user, unsigned char* stream, int bytes) {
    auto* self = static_cast<SdlOutput*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    int frames = bytes / static_cast<int>(sizeof(float) * self->channels);
    while (frames > 0) {
        if (self->used == self->blockLength) {
            self->source.RenderBlock(self->block.data());
            self->used = 0;
        }
        // With blocks of 1024, a request for 1500 frames copies 1024, renders again and copies
        // 476; the next call starts with the 548 left over.
        const int n = std::min(frames, self->blockLength - self->used);
        std::memcpy(out, self->block.data() + static_cast<size_t>(self->used) * self->channels,
                    sizeof(float) * static_cast<size_t>(n) * self->channels);
        out += static_cast<size_t>(n) * self->channels;
        self->used += n;
        frames -= n;
    }
}

}  // namespace mixer::detail
