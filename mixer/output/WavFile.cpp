#include "mixer/output/WavFile.h"

#include <filesystem>

#include <sndfile.h>

namespace mixer::detail {

WavFile::~WavFile() { Close(); }

Result WavFile::Open(const std::string& target, int rate, int ch) {
    if (target.empty()) return Result::OutputInitFailed;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = ch;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::string part = target + ".part";
    file = sf_open(part.c_str(), SFM_WRITE, &info);
    if (!file) return Result::OutputInitFailed;
    path = target;
    channels = ch;
    return Result::Ok;
}

Result WavFile::Write(const float* frames, int count) {
    if (!file) return Result::FileWriteFailed;
    const sf_count_t n = sf_writef_float(static_cast<SNDFILE*>(file), frames, count);
    return n == count ? Result::Ok : Result::FileWriteFailed;
}

Result WavFile::Close() {
    if (!file) return Result::Ok;
    const int err = sf_close(static_cast<SNDFILE*>(file));
    file = nullptr;
    std::error_code ec;
    std::filesystem::rename(path + ".part", path, ec);
    return (err != 0 || ec) ? Result::FileWriteFailed : Result::Ok;
}

}  // namespace mixer::detail
