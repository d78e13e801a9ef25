#pragma once
// Writes a mono sound file (16-bit WAV or FLAC, Ogg Vorbis, MP3) as the samples come, through
// an engine::OutputFile: into a temporary file beside `path` that takes the place of `path` only
// on Commit (a failed write or render leaves what was there), or straight into a device or FIFO.
// Hot peaks clip, never wrap.
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/audio/effects/AudioFileFormat.h"
#include "engine/platform/OutputFile.h"

class SoundFileWriter {
public:
    SoundFileWriter(std::string path, AudioFileFormat format);
    ~SoundFileWriter();  // removes the temporary file unless committed
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    bool IsOpen() const { return file != nullptr; }
    bool Open(int sampleRate);
    bool Append(const float* samples, size_t count);  // needs Open
    // Opens first when nothing was appended (an empty file is still a WAV).
    bool Commit(int sampleRate);
    const std::string& Error() const { return error; }  // why the last call failed

private:
    bool Drain();
    void Discard();

    std::string path;
    AudioFileFormat format;
    engine::OutputFile out;
    SNDFILE* file = nullptr;
    std::vector<int16_t> pcm;  // converted samples waiting for one write
    size_t used = 0;
    std::string error;
};
