/*
 * Runs an import as a chain of steps: open a regular file, let libsndfile decode it, mix it down
 * as far as the limit, resample, write. The whole sound sits in memory as floats between the
 * steps. The helpers that can fail fill a `why` string, and Import turns it into an Outcome and
 * stops there. The destination is touched by nothing but the rename that ends WriteWav, so an
 * earlier failure cannot harm it.
 */
#include "app/recordings/AudioFileImporter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/audio/AudioRecorder.h"
#include "engine/platform/OutputFile.h"
#include "mixer/core/Resampler.h"

namespace {

using Outcome = AudioFileImporter::Outcome;

Outcome Fail(std::string reason) {
    Outcome o;
    o.reason = std::move(reason);
    return o;
}

// Opens only a regular file, without blocking on a FIFO or a device.
int OpenRegularFile(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT ? "the file does not exist" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        close(fd);
        return -1;
    }
    if (st.st_size == 0) {
        why = "the file is empty";
        close(fd);
        return -1;
    }
    // Non-blocking mode was needed for the open alone; it is cleared here and the other status
    // flags are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads at most `limit` frames mixed to mono; `more` tells whether the file went on.
bool ReadMono(SNDFILE* file, int channels, long long limit, std::vector<float>& mono, bool& more,
              std::string& why) {
    constexpr sf_count_t CHUNK = 8192;
    // Samples come interleaved, so a block of 8192 stereo frames takes 16384 floats.
    std::vector<float> block(static_cast<size_t>(CHUNK) * channels);
    more = false;
    while (true) {
        const sf_count_t got = sf_readf_float(file, block.data(), CHUNK);
        // A read that fails part-way can return a short count instead of a negative one, so the
        // library's error state is checked after each block as well.
        if (got < 0 || sf_error(file) != SF_ERR_NO_ERROR) {
            why = sf_strerror(file);
            return false;
        }
        if (got == 0) return true;
        for (sf_count_t i = 0; i < got; ++i) {
            // Checked before the frame is kept, so `more` needs a real frame past the limit: a
            // source of exactly `limit` frames ends at the empty read with `more` still false.
            if (static_cast<long long>(mono.size()) >= limit) {
                more = true;
                return true;
            }
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) sum += block[static_cast<size_t>(i) * channels + c];
            mono.push_back(sum / static_cast<float>(channels));
        }
    }
}

std::vector<float> Resample(const std::vector<float>& in, int fromRate, int toRate) {
    if (fromRate == toRate) return in;
    using mixer::detail::Resampler;
    // Source frames advanced for each output frame: 48000 Hz to 24000 Hz gives 2, 22050 Hz to
    // 44100 Hz gives 0.5.
    const double step = static_cast<double>(fromRate) / toRate;
    Resampler::Prepare(step);
    const Resampler::Level& level = Resampler::For(step);
    const auto frames = static_cast<int64_t>(in.size());
    // Rounded down, so 5 frames at a step of 2 give 2. A single frame at that step gives none,
    // which Import reports as too short.
    const auto outFrames = static_cast<int64_t>(std::floor(static_cast<double>(frames) / step));
    std::vector<float> out(static_cast<size_t>(outFrames), 0.0f);
    double pos = 0.0;
    int64_t done = 0;
    constexpr int BLOCK = 4096;
    while (done < outFrames) {
        const int n = static_cast<int>(std::min<int64_t>(BLOCK, outFrames - done));
        const Resampler::Glide glide(step, step, n);
        int first = 0;
        while (first < n) {
            const int mixed = Resampler::Render(level, in.data(), frames, pos, glide, first, 1.0f,
                                                out.data() + done, 1);
            first += mixed;
            if (first < n) {  // near an edge: one frame the careful way
                out[static_cast<size_t>(done + first)] =
                    Resampler::Sample(level, in.data(), frames, pos, step);
                // This path advances the position and the count by itself, so the loop moves on
                // even when Render returns 0.
                pos += step;
                ++first;
            }
        }
        done += n;
    }
    return out;
}

bool WriteWav(const std::string& destination, const std::vector<float>& samples, int rate,
              std::string& why) {
    const std::filesystem::path dest(destination);
    // Named and locked as the app's other writers' temporaries: one left by a kill goes at the
    // next start, one still being written by another instance stays.
    const std::string name = std::string(engine::OutputFile::TEMPORARY_PREFIX) + "XXXXXX";
    std::string pattern;
    int fd = -1;
    // Only a temporary that cannot be locked leads to another try, under a new name; a failed
    // mkstemp returns at once.
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        pattern = (dest.parent_path() / name).string();
        fd = mkstemp(pattern.data());
        if (fd < 0) {
            why = std::string("cannot write into ") + dest.parent_path().string() + ": " +
                  std::strerror(errno);
            return false;
        }
        if (!engine::OutputFile::LockTemporary(fd)) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        why = "cannot write into " + dest.parent_path().string();
        return false;
    }
    const std::string temp = pattern;
    // Keeps the lock from the close until the rename.
    struct Held {
        // A duplicate of the temporary's descriptor, or -1 if dup failed. Both refer to one open
        // file description, which lasts until the last of them is closed.
        int fd;
        ~Held() {
            if (fd >= 0) close(fd);
        }
    } held{dup(fd)};
    // For failures once the temporary exists: removes it and hands on the reason. The returned
    // false lets callers write `return abandon(...)`.
    const auto abandon = [&](std::string reason) {
        unlink(temp.c_str());
        why = std::move(reason);
        return false;
    };
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // SF_FALSE leaves the descriptor open after sf_close, because fsync still needs it below.
    SNDFILE* out = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!out) {
        close(fd);
        return abandon(sf_strerror(nullptr));
    }
    // Samples beyond full scale are held at the 16-bit limits; without this the conversion could
    // wrap them round to the opposite sign.
    sf_command(out, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(out, samples.data(), count) == count;
    // Fetched before sf_close, after which the handle can no longer be asked.
    std::string writeError = written ? "" : sf_strerror(out);
    sf_close(out);
    if (!written) {
        close(fd);
        return abandon("cannot write the recording: " + writeError);
    }
    // The data is flushed before the rename, so that a crash does not leave the final name on a
    // file whose content never reached the device.
    if (fsync(fd) != 0 || close(fd) != 0)
        return abandon(std::string("cannot write the recording: ") + std::strerror(errno));
    // The temporary lies in the destination's folder, which lets rename replace the old file in
    // one step.
    if (std::rename(temp.c_str(), destination.c_str()) != 0)
        return abandon(std::string("cannot replace the recording: ") + std::strerror(errno));
    return true;
}

}  // namespace

int AudioFileImporter::NearestRecordingRate(int rate) {
    int best = AudioRecorder::FREQUENCIES[0];
    for (int f : AudioRecorder::FREQUENCIES) {
        const int d = std::abs(f - rate), bestD = std::abs(best - rate);
        // The tie rule does not depend on the table's order: for 20000 Hz, with 16000 and 24000
        // both 4000 away, 24000 wins whichever comes first.
        if (d < bestD || (d == bestD && f > best)) best = f;
    }
    return best;
}

AudioFileImporter::Outcome AudioFileImporter::Import(const std::string& sourcePath,
                                                     const std::string& destinationPath,
                                                     int maxSeconds) {
    std::string why;
    const int fd = OpenRegularFile(sourcePath, why);
    if (fd < 0) return Fail(why);
    SF_INFO info{};
    // SF_TRUE hands the descriptor over, so the sf_close in Closer closes it too and nothing here
    // closes it again.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file)
        return Fail(std::string("it is not an audio file we can read (") + sf_strerror(nullptr) +
                    ")");
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    if (info.channels < 1) return Fail("it holds no audio channels");
    if (info.samplerate < MIN_SAMPLE_RATE)
        return Fail("its sample rate of " + std::to_string(info.samplerate) + " Hz is too low");
    std::vector<float> mono;
    bool more = false;
    // Counted in source frames, before resampling, and in 64 bits: 10800 s at 384000 Hz is
    // 4147200000 frames, too many for an int.
    const long long limit = static_cast<long long>(maxSeconds) * info.samplerate;
    // The header's frame count serves only to reserve memory, and only below the limit; how much
    // is read is up to ReadMono.
    if (info.frames > 0 && info.frames < limit) mono.reserve(static_cast<size_t>(info.frames));
    if (!ReadMono(file, info.channels, limit, mono, more, why))
        return Fail("it cannot be read: " + why);
    if (mono.empty()) return Fail("it holds no sound");

    const int rate = NearestRecordingRate(info.samplerate);
    const std::vector<float> samples = Resample(mono, info.samplerate, rate);
    if (samples.empty()) return Fail("it is too short");
    if (!WriteWav(destinationPath, samples, rate, why)) return Fail(why);
    Outcome o;
    o.ok = true;
    o.sampleRate = rate;
    o.frames = static_cast<long long>(samples.size());
    o.truncated = more;
    return o;
}
