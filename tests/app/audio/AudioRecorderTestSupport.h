/*
 * Helpers write a float WAV for the virtual microphone, step a world frame by frame while it is
 * heard, and take the resulting file's bytes apart for comparison. Scene works through static
 * engine state (clock, microphone, player output), so two alive at once would overwrite each
 * other's settings. The input file has to exist before the Scene is built; afterwards Frames or
 * Seconds moves time on, and ReadBytes feeds U16, U32 and Pcm16.
 */
#pragma once
// A frame-stepped world with a file-backed microphone and frame-clocked players, for the
// recorder and analyser tests.
#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace recordertest {

// Writes mono 32-bit float samples, so the microphone hears exactly these values.
inline void WriteFloatWav(const std::filesystem::path& path, int rate,
                          const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // No handle exists after a failed open, so the null argument asks libsndfile for the error of
    // that open.
    if (!f) throw std::runtime_error(sf_strerror(nullptr));
    sf_write_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian, and the caller keeps at + 3 inside the vector. The bytes 80 BB 00 00 give 128
    // + 187 * 256 = 48000. The top byte is widened to unsigned first because shifting 128 or more
    // by 24 would reach the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The samples after a 44-byte header.
inline std::vector<int16_t> Pcm16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out;
    // An odd last byte is dropped, and input of 44 bytes or fewer gives an empty result.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(U16(bytes, i)));
    return out;
}

// One world, fixed frames, the given file as the default microphone.
class Scene {
public:
    explicit Scene(const std::filesystem::path& micFile, float frameSeconds = 1.0f / 60.0f) {
        engine::Time::Reset();
        engine::Time::SetFixedDelta(frameSeconds);
        engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::FrameClock);
        if (!micFile.empty() && !engine::Microphone::SetVirtualInput(micFile.string()))
            throw std::runtime_error("cannot use " + micFile.string() + " as the microphone");
        world.AddSystem(
            engine::FramePhase::Input, [] { engine::Microphone::Pump(); }, 100);
    }
    ~Scene() {
        engine::Microphone::End("");
        engine::Microphone::ClearVirtualInput();
        engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::Auto);
        engine::Time::SetFixedDelta(0.0f);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    // Rounds to the nearest frame. With the default step, 0.1 s divides to just under 6, which
    // plain truncation would turn into 5 frames.
    void Seconds(double s) { Frames(static_cast<int>(s / engine::Time::fixedDelta() + 0.5)); }

    engine::World world;
};

}  // namespace recordertest
