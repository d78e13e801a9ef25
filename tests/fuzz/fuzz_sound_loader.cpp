// Feeds arbitrary bytes to the sound loader, from memory and through a temporary file, and
// plays whatever loads for a few blocks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "mixer/Mixer.h"
#include "mixer/core/SoundLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mixer::detail::SoundData sound;
    const mixer::Result fromMemory = mixer::SoundLoader::LoadMemory(data, size, sound);
    // Ok promises at least one sample and a positive rate; a loader that reports success without
    // them stops the run here.
    if (fromMemory == mixer::Result::Ok && (sound.samples.empty() || sound.sampleRate <= 0)) __builtin_trap();

    // The process id keeps parallel fuzzing processes from overwriting each other's file.
    static const std::string path = "/tmp/fuzz_sound_loader_" + std::to_string(getpid()) + ".wav";
    {
        // The inner scope closes the stream, so the bytes are flushed before CreateSound opens the
        // path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Set up once and shared by all later inputs, so each run has to release its own sound.
    static mixer::System system = [] {
        mixer::System s;
        mixer::System::Create(s);
        s.SetSoftwareFormat(16000, mixer::SpeakerMode::Mono, 0);
        s.SetOutput(mixer::OutputType::NoSoundNrt);
        s.SetDSPBufferSize(256, 2);
        s.Init(4, mixer::INIT_THREAD_UNSAFE, nullptr);
        return s;
    }();
    mixer::Sound s;
    const mixer::Result fromFile = system.CreateSound(path, mixer::MODE_CREATE_SAMPLE, s);
    if (fromFile == mixer::Result::Ok) {
        mixer::Channel ch;
        system.PlaySound(s, {}, false, ch);
        // Negative plays backwards; against the 16000 Hz output this steps 2.5 source frames per
        // output frame.
        ch.SetFrequency(-40000.0f);
        for (int i = 0; i < 4; ++i) system.Update();
        s.Release();
        system.Update();
    }
    std::remove(path.c_str());
    return 0;
}
