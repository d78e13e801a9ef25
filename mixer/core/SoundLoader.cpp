#include "mixer/core/SoundLoader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <emmintrin.h>
#include <sndfile.h>
#include <sys/mman.h>

namespace mixer {

namespace {

struct Memory {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t MemLength(void* user) { return static_cast<Memory*>(user)->size; }
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    const sf_count_t p = base + offset;
    if (p < 0 || p > m->size) return -1;
    m->pos = p;
    return p;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(m->size - m->pos, 0, count);
    std::memcpy(ptr, m->data + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<Memory*>(user)->pos; }

void ShortsToFloats(const int16_t* in, float* out, size_t n) {
    const __m128 step = _mm_set1_ps(1.0f / 32768.0f);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Each 16-bit value into the top of a 32-bit lane, then shifted down with its sign.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
        _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), step));
        _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), step));
    }
    for (; i < n; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
}

// A long clip fills megabytes of fresh memory; in 2 MB pages that is a few hundred times fewer
// page faults. Only a hint: where it is not supported nothing changes.
void AskForHugePages(void* data, size_t bytes) {
    constexpr uintptr_t HUGE_PAGE = uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const uintptr_t last = (begin + bytes) & ~(HUGE_PAGE - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

Result Decode(SNDFILE* file, const SF_INFO& info, detail::SoundData& out) {
    if (!SoundLoader::CheckHeader(info.channels, info.samplerate, info.frames).empty()) {
        sf_close(file);
        return Result::FileBad;
    }
    // Read until the data ends: the header's frame count is not trusted, only used to size the
    // buffer. Mono files read straight into it while it has room.
    constexpr sf_count_t CHUNK = 16384;
    detail::SampleBuffer mono;  // grown unset: every sample is written as it is read
    if (info.frames > 0 && info.frames <= SoundLoader::MAX_FRAMES) {
        mono.reserve(static_cast<size_t>(info.frames));
        AskForHugePages(mono.data(), mono.capacity() * sizeof(float));
    }
    // 16-bit mono, the usual clip, is read raw and scaled here, eight samples at a time (the
    // same values libsndfile's float read gives: x / 32768 is exact).
    const bool pcm16 = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    std::vector<int16_t> pcm;
    std::vector<float> chunk;
    const float scale = 1.0f / static_cast<float>(info.channels);
    for (;;) {
        const size_t at = mono.size();
        const size_t room = std::min(mono.capacity() - at, static_cast<size_t>(CHUNK));
        sf_count_t got = 0;
        if (info.channels == 1 && room > 0) {
            mono.resize(at + room);
            if (pcm16) {
                pcm.resize(room);
                got = std::max<sf_count_t>(
                    sf_readf_short(file, pcm.data(), static_cast<sf_count_t>(room)), 0);
                ShortsToFloats(pcm.data(), mono.data() + at, static_cast<size_t>(got));
            } else {
                got = std::max<sf_count_t>(
                    sf_readf_float(file, mono.data() + at, static_cast<sf_count_t>(room)), 0);
            }
            mono.resize(at + static_cast<size_t>(got));
        } else {
            chunk.resize(static_cast<size_t>(CHUNK) * info.channels);
            got = sf_readf_float(file, chunk.data(), CHUNK);
            for (sf_count_t f = 0; f < got; ++f) {
                float sum = 0;
                for (int c = 0; c < info.channels; ++c) sum += chunk[f * info.channels + c];
                mono.push_back(sum * scale);
            }
        }
        if (got <= 0) break;
        // Float files may carry NaN or Inf; cleared while the chunk is still in the cache.
        // Tested on the exponent bits, without a branch, so the loop vectorises. 16-bit data
        // cannot hold them.
        if (!pcm16) {
            for (size_t i = at; i < mono.size(); ++i) {
                const uint32_t bits = std::bit_cast<uint32_t>(mono[i]);
                mono[i] = (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : mono[i];
            }
        }
        if (static_cast<int64_t>(mono.size()) > SoundLoader::MAX_FRAMES) {
            sf_close(file);
            return Result::FileBad;
        }
    }
    sf_close(file);
    if (mono.empty()) return Result::FileBad;
    out.samples = std::move(mono);
    out.sampleRate = info.samplerate;
    return Result::Ok;
}

}  // namespace

std::string SoundLoader::CheckHeader(int channels, int rate, int64_t frames) {
    if (channels < 1) return "has no channels";
    if (channels > MAX_CHANNELS)
        return "has " + std::to_string(channels) + " channels (at most " +
               std::to_string(MAX_CHANNELS) + " are mixed down)";
    if (rate < MIN_RATE)
        return "has a rate of " + std::to_string(rate) + " Hz (sound files run at " +
               std::to_string(MIN_RATE) + " Hz or more)";
    if (rate > MAX_RATE)
        return "has a rate of " + std::to_string(rate) + " Hz (at most " +
               std::to_string(MAX_RATE) + " Hz)";
    if (frames > MAX_FRAMES)
        return "is too long: " + std::to_string(frames) + " frames, at most " +
               std::to_string(MAX_FRAMES) + " (" + std::to_string(MAX_FRAMES / rate / 60) +
               " min at its rate)";
    return {};
}

Result SoundLoader::LoadFile(const std::string& path, detail::SoundData& out) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return Result::FileNotFound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return Result::BadFormat;
    return Decode(file, info, out);
}

Result SoundLoader::LoadMemory(const void* data, size_t size, detail::SoundData& out) {
    if (!data || size == 0) return Result::BadFormat;
    Memory mem{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!file) return Result::BadFormat;
    return Decode(file, info, out);
}

}  // namespace mixer
