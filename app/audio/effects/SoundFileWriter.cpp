#include "app/audio/effects/SoundFileWriter.h"

#include <emmintrin.h>

#include <cmath>
#include <utility>

namespace {

constexpr size_t PCM_BUFFER = 65536;  // samples per write

// The conversion libsndfile makes with clipping on, eight at a time (SSE2), so the bytes match its
// own float writer: scaled to 32 bits, rounded to nearest even, the top 16 bits kept (which rounds
// down), the ends clipped; NaN writes as 0.
constexpr float SCALE = 2147483648.0f;  // 2^31
constexpr float TOP = 2147483520.0f;    // the largest float below 2^31

void ToPcm16Tail(const float* in, int16_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const float a = in[i] * SCALE;
        out[i] = a >= SCALE    ? int16_t{32767}
                 : a <= -SCALE ? int16_t{-32768}
                 : a == a      ? static_cast<int16_t>(static_cast<int32_t>(std::lrintf(a)) >> 16)
                               : int16_t{0};
    }
}

void ToPcm16(const float* in, int16_t* out, size_t n) {
    const __m128 scale = _mm_set1_ps(SCALE), top = _mm_set1_ps(TOP);
    const auto convert = [&](const float* p) {
        const __m128 a = _mm_mul_ps(_mm_loadu_ps(p), scale);
        // Below -2^31 the conversion gives INT_MIN, which is the clipped value already.
        const __m128 clipped = _mm_and_ps(_mm_min_ps(a, top), _mm_cmpord_ps(a, a));
        return _mm_srai_epi32(_mm_cvtps_epi32(clipped), 16);
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(convert(in + i), convert(in + i + 4)));
    ToPcm16Tail(in + i, out + i, n - i);
}

}  // namespace

namespace {
// libsndfile writes through the output file, which knows what the path names (see OutputFile).
sf_count_t OutLength(void* user) { return static_cast<engine::OutputFile*>(user)->Length(); }
sf_count_t OutSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<engine::OutputFile*>(user)->Seek(offset, whence);
}
sf_count_t OutRead(void*, sf_count_t, void*) { return 0; }
sf_count_t OutWrite(const void* data, sf_count_t count, void* user) {
    return static_cast<engine::OutputFile*>(user)->Write(data, static_cast<size_t>(count)) ? count
                                                                                           : 0;
}
sf_count_t OutTell(void* user) { return static_cast<engine::OutputFile*>(user)->Tell(); }
}  // namespace

SoundFileWriter::SoundFileWriter(std::string target, AudioFileFormat fileFormat)
    : path(std::move(target)), format(fileFormat) {}

SoundFileWriter::~SoundFileWriter() { Discard(); }

bool SoundFileWriter::Open(int sampleRate) {
    if (!out.Open(path)) {
        error = out.Error();
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = AudioFileFormats::SndfileFormat(format);
    static SF_VIRTUAL_IO io{OutLength, OutSeek, OutRead, OutWrite, OutTell};
    file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    if (!file) {
        error = out.Error().empty() ? sf_strerror(nullptr) : out.Error();
        out.Discard();
        return false;
    }
    pcm.resize(PCM_BUFFER);
    used = 0;
    return true;
}

bool SoundFileWriter::Append(const float* samples, size_t count) {
    if (!AudioFileFormats::IsPcm16(format)) {  // lossy encoders take the floats themselves
        const auto n = static_cast<sf_count_t>(count);
        if (sf_write_float(file, samples, n) == n) return true;
        error = out.Error().empty() ? sf_strerror(file) : out.Error();
        return false;
    }
    while (count > 0) {
        const size_t n = std::min(count, PCM_BUFFER - used);
        ToPcm16(samples, pcm.data() + used, n);
        used += n;
        samples += n;
        count -= n;
        if (used == PCM_BUFFER && !Drain()) return false;
    }
    return true;
}

bool SoundFileWriter::Drain() {
    const auto n = static_cast<sf_count_t>(used);
    used = 0;
    if (n == 0) return true;
    if (sf_write_short(file, pcm.data(), n) == n) return true;
    error = out.Error().empty() ? "write failed" : out.Error();
    return false;
}

bool SoundFileWriter::Commit(int sampleRate) {
    if (!file && !Open(sampleRate)) return false;
    const bool wrote = Drain();
    const int closed = sf_close(file);  // writes the final header through `out`
    file = nullptr;
    if (!wrote || closed != 0 || !out.Commit()) {
        error = out.Error().empty() ? "write failed" : out.Error();
        Discard();
        return false;
    }
    return true;
}

void SoundFileWriter::Discard() {
    if (file) sf_close(file);
    file = nullptr;
    out.Discard();
}
