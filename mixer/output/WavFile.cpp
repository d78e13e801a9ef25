/*
 * Writes mixed blocks to a WAV file that gets its real name only on Close. Open follows a link and
 * OpenResolved either starts a new file or takes up the one this process wrote before, whose
 * format then stays in force. Write passes matching blocks straight through; others have their
 * channels mapped first and, if the rate differs, wait in `pending` for Convert. Close flushes
 * that remainder before it closes and renames. The set of started paths is shared by all instances
 * and guarded by a mutex.
 */
#include "mixer/output/WavFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

#include <sndfile.h>

#include "mixer/core/Resampler.h"

namespace mixer::detail {

namespace {

// Paths this process has started: later opens append to them instead of starting anew.
std::mutex startedMutex;
// Built on first use; callers hold startedMutex while they touch the set.
std::set<std::string>& Started() {
    static std::set<std::string> started;
    return started;
}

}  // namespace

WavFile::~WavFile() { Close(); }

Result WavFile::Open(const std::string& target, int sampleRate, int ch) {
    if (target.empty() || file) return Result::OutputInitFailed;
    // A link keeps pointing where it did: its target is what gets written and replaced.
    std::string real = target;
    if (std::error_code lec; std::filesystem::is_symlink(target, lec)) {
        const auto resolved = std::filesystem::weakly_canonical(target, lec);
        if (lec) return Result::OutputInitFailed;
        real = resolved.string();
    }
    return OpenResolved(real, sampleRate, ch);
}

Result WavFile::OpenResolved(const std::string& target, int sampleRate, int ch) {
    const std::string part = target + ".part";
    bool append = false;
    {
        std::lock_guard lock(startedMutex);
        append = Started().count(target) > 0;
    }
    std::error_code ec;
    // Both conditions are needed: a file from an earlier run is replaced, and a started one that
    // has since been removed is begun anew.
    if (append && std::filesystem::exists(target, ec)) {
        std::filesystem::rename(target, part, ec);
        if (ec) return Result::OutputInitFailed;
        SF_INFO info{};
        SNDFILE* f = sf_open(part.c_str(), SFM_RDWR, &info);
        // The seek makes new frames follow the last one already in the file.
        if (!f || sf_seek(f, 0, SEEK_END) < 0) {
            if (f) sf_close(f);
            std::filesystem::rename(part, target, ec);  // leave what was written where it was
            return Result::OutputInitFailed;
        }
        file = f;
        // The existing file's format wins over the arguments, and Write converts to it.
        fileRate = info.samplerate;
        fileChannels = info.channels;
    } else {
        SF_INFO info{};
        info.samplerate = sampleRate;
        info.channels = ch;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        file = sf_open(part.c_str(), SFM_WRITE, &info);
        if (!file) return Result::OutputInitFailed;
        fileRate = sampleRate;
        fileChannels = ch;
        std::lock_guard lock(startedMutex);
        // Recorded only after the open succeeded, so a failed first attempt does not make the next
        // one append to a stranger's file.
        Started().insert(target);
    }
    path = target;
    channels = ch;
    rate = sampleRate;
    pending.assign(static_cast<size_t>(fileChannels), {});
    pos = 0;
    if (rate != fileRate) Resampler::Prepare(static_cast<double>(rate) / fileRate);
    return Result::Ok;
}

Result WavFile::WriteFile(const float* frames, int count) {
    if (count <= 0) return Result::Ok;
    const sf_count_t n = sf_writef_float(static_cast<SNDFILE*>(file), frames, count);
    // A short write, as on a full disk, counts as a failure.
    return n == count ? Result::Ok : Result::FileWriteFailed;
}

Result WavFile::Write(const float* frames, int count) {
    if (!file) return Result::FileWriteFailed;
    if (channels == fileChannels && rate == fileRate) return WriteFile(frames, count);
    // To the file's channels: mono is copied to each, several are averaged into mono.
    const float* in = frames;
    if (channels != fileChannels) {
        mapped.resize(static_cast<size_t>(count) * fileChannels);
        for (int i = 0; i < count; ++i) {
            float sum = 0;
            // Stereo 0.2 and 0.6 become 0.4 in a mono file. Going from two channels to four, the
            // modulo below repeats them as 0, 1, 0, 1.
            for (int c = 0; c < channels; ++c) sum += frames[i * channels + c];
            for (int c = 0; c < fileChannels; ++c)
                mapped[static_cast<size_t>(i) * fileChannels + c] =
                    channels == 1 ? sum
                                  : (fileChannels == 1 ? sum / channels
                                                       : frames[i * channels + c % channels]);
        }
        in = mapped.data();
    }
    if (rate == fileRate) return WriteFile(in, count);
    for (int c = 0; c < fileChannels; ++c)
        for (int i = 0; i < count; ++i)
            pending[static_cast<size_t>(c)].push_back(
                in[static_cast<size_t>(i) * fileChannels + c]);
    return Convert(false);
}

Result WavFile::Convert(bool flush) {
    // Input frames per output frame: 48000 into a 24000 file gives 2, 24000 into 48000 gives 0.5.
    const double step = static_cast<double>(rate) / fileRate;
    const Resampler::Level& level = Resampler::For(step);
    const auto frames = static_cast<int64_t>(pending[0].size());
    // Until the last block, only positions whose taps all lie in what has arrived.
    const double end =
        flush ? static_cast<double>(frames) : static_cast<double>(frames - level.taps / 2 - 1);
    converted.clear();
    for (; pos < end; pos += step)
        for (int c = 0; c < fileChannels; ++c)
            converted.push_back(Resampler::Sample(level, pending[static_cast<size_t>(c)].data(),
                                                  frames, pos, step));
    const Result r = WriteFile(converted.data(), static_cast<int>(converted.size()) / fileChannels);
    // Keep the frames the next positions' taps still reach back to.
    const auto drop =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor(pos)) - level.taps, 0, frames);
    // Position and data move together, so `pos` still means the same instant: at 1000.5 with 32
    // taps, 968 frames go and `pos` becomes 32.5.
    for (auto& p : pending) p.erase(p.begin(), p.begin() + drop);
    pos -= static_cast<double>(drop);
    return r;
}

Result WavFile::Close() {
    if (!file) return Result::Ok;
    Result flushed = Result::Ok;
    // The tail that Convert held back for want of later frames is written now, while the file is
    // still open.
    if (rate != fileRate && !pending.empty() && !pending[0].empty()) flushed = Convert(true);
    pending.clear();
    const int err = sf_close(static_cast<SNDFILE*>(file));
    // Cleared so that a second Close, such as the destructor's, does nothing.
    file = nullptr;
    std::error_code ec;
    std::filesystem::rename(path + ".part", path, ec);
    // The rename is tried even after a failed flush or close, and any one of the three failures is
    // reported.
    return (err != 0 || ec || flushed != Result::Ok) ? Result::FileWriteFailed : Result::Ok;
}

}  // namespace mixer::detail
