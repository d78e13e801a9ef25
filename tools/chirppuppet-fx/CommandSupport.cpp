#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Commands.h"

namespace fx {

void PrintError(const std::string& message) {
    std::fprintf(stderr, "chirppuppet-fx: %s\n", message.c_str());
}

int UsageError(const std::string& message) {
    PrintError(message);
    std::fprintf(stderr, "Try 'chirppuppet-fx --help'.\n");
    return EXIT_USAGE;
}

bool WriteWav16(const std::string& path, const std::vector<float>& samples, int sampleRate,
                std::string& error) {
    const std::filesystem::path target(path);
    const std::filesystem::path part =
        target.parent_path() /
        ("." + target.filename().string() + ".part-" + std::to_string(::getpid()));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(part.c_str(), SFM_WRITE, &info);
    if (!file) {
        error = sf_strerror(nullptr);
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);  // a hot peak clips, never wraps
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool wrote = sf_writef_float(file, samples.data(), count) == count;
    const int closed = sf_close(file);
    std::error_code ec;
    if (!wrote || closed != 0) {
        error = "write failed";
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, target, ec);
    if (ec) {
        error = ec.message();
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace fx
