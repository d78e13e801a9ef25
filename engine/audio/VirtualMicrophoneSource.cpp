/*
 * Loads an audio file into memory as mono samples and serves them at any requested rate. The
 * constructor checks the file before and after opening it, then reads and mixes it block by block,
 * throwing on any failure. SamplesAt returns the original samples or a resampled copy, which it
 * makes on first request and keeps by rate.
 */
#include "engine/audio/VirtualMicrophoneSource.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <stdexcept>

#include "engine/audio/LoadedLibrary.h"
#include "engine/platform/InputFile.h"

namespace engine {
namespace {

constexpr int MIN_RATE = 1000;
constexpr sf_count_t MAX_FRAMES = sf_count_t{1} << 27;  // ~46 min at 48 kHz, as the mixer takes

// libsamplerate, opened with the first file that needs another rate (see LoadedLibrary).
struct SampleRateConverter {
    decltype(&src_simple) simple = nullptr;
    decltype(&src_strerror) describe = nullptr;
    std::string error;
};

// Loaded once per process. A failed load is kept too, with both pointers null, so test the error
// before calling through them.
const SampleRateConverter& Converter() {
    static const SampleRateConverter converter = [] {
        LoadedLibrary library("src_simple", {CHIRP_SAMPLERATE_SONAME, CHIRP_SAMPLERATE_LIBRARY});
        SampleRateConverter c;
        library.Bind(c.simple, "src_simple");
        library.Bind(c.describe, "src_strerror");
        if (!library.ok())
            c = {nullptr, nullptr, "libsamplerate cannot be loaded: " + library.error()};
        return c;
    }();
    return converter;
}

}  // namespace

VirtualMicrophoneSource::VirtualMicrophoneSource(const std::string& path) : filePath(path) {
    // Opened without blocking first: a FIFO would hang the open, a device never end.
    if (std::string why = CheckRegularFile(path); !why.empty())
        throw std::runtime_error("cannot read audio file " + path + ": " + why);
    // Zeroed because libsndfile expects the format field to be 0 when opening for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // With no handle to ask, the null argument fetches the reason of the failed open.
    if (!file) {
        throw std::runtime_error("cannot read audio file " + path + ": " + sf_strerror(nullptr));
    }
    // The division by the channel count below and the rate ratio in SamplesAt rely on both being
    // positive.
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file);
        throw std::runtime_error("audio file " + path + " has no channels or no rate");
    }
    // Refused from the header, before it fills memory: a microphone at 1 Hz is a mistake, and
    // the whole file is held in memory.
    if (info.samplerate < MIN_RATE || info.frames > MAX_FRAMES) {
        // The handle is a raw pointer, so it must be closed by hand before each throw.
        sf_close(file);
        throw std::runtime_error(
            "audio file " + path +
            (info.samplerate < MIN_RATE
                 ? " has a rate of " + std::to_string(info.samplerate) + " Hz (at least " +
                       std::to_string(MIN_RATE) + " Hz)"
                 : " is too long (more than " + std::to_string(MAX_FRAMES) + " frames)"));
    }
    fileRate = info.samplerate;
    // Read by blocks until the end rather than trusting the header's frame count.
    auto mono = std::make_shared<std::vector<float>>();
    std::vector<float> block(4096 * static_cast<size_t>(info.channels));
    for (;;) {
        // Counts frames, not single values: for stereo, 4096 frames fill 8192 floats. Zero ends
        // the loop both at the end of the file and on an error; sf_error tells them apart
        // afterwards.
        const sf_count_t frames = sf_readf_float(file, block.data(), 4096);
        if (frames <= 0) break;
        for (sf_count_t f = 0; f < frames; ++f) {
            double sum = 0.0;
            // Channels are interleaved: in stereo, frame 3 sits at indexes 6 and 7, and values 0.5
            // and 0.25 give 0.375.
            for (int c = 0; c < info.channels; ++c) sum += block[f * info.channels + c];
            mono->push_back(static_cast<float>(sum / info.channels));
        }
    }
    // Both must be read before sf_close, which invalidates the handle.
    const int error = sf_error(file);
    const std::string reason = sf_strerror(file);
    sf_close(file);
    if (error != SF_ERR_NO_ERROR) {
        throw std::runtime_error("cannot read audio file " + path + ": " + reason);
    }
    original = std::move(mono);
}

std::shared_ptr<const std::vector<float>> VirtualMicrophoneSource::SamplesAt(int rate) {
    if (rate == fileRate || original->empty()) return original;
    if (auto it = resampled.find(rate); it != resampled.end()) return it->second;

    const SampleRateConverter& src = Converter();
    if (!src.error.empty())
        throw std::runtime_error("cannot resample " + filePath + ": " + src.error);
    const double ratio = static_cast<double>(rate) / fileRate;
    // Room for the expected output plus 64 spare frames: 24000 samples going from 24000 to 48000
    // Hz have ratio 2 and get 48064 places.
    auto out = std::make_shared<std::vector<float>>(
        static_cast<size_t>(std::ceil(static_cast<double>(original->size()) * ratio)) + 64);
    SRC_DATA job{};
    job.data_in = original->data();
    job.input_frames = static_cast<long>(original->size());
    job.data_out = out->data();
    job.output_frames = static_cast<long>(out->size());
    job.src_ratio = ratio;
    if (const int error = src.simple(&job, SRC_SINC_MEDIUM_QUALITY, 1)) {
        throw std::runtime_error(std::string("cannot resample ") + filePath + ": " +
                                 src.describe(error));
    }
    // Cuts the spare room down to the frames really produced, so no trailing zeros are heard.
    out->resize(static_cast<size_t>(job.output_frames_gen));
    // Stored only after success, so a failed conversion is tried again on the next request.
    resampled[rate] = out;
    return out;
}

}  // namespace engine
