#include "mixer/dsp/SfxReverbUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <immintrin.h>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"decay time", ParamKind::Float, 100.0f, 20000.0f, 1500.0f},
    {"early delay", ParamKind::Float, 0.0f, 300.0f, 20.0f},
    {"late delay", ParamKind::Float, 0.0f, 100.0f, 40.0f},
    {"HF reference", ParamKind::Float, 20.0f, 20000.0f, 5000.0f},
    {"HF decay ratio", ParamKind::Float, 10.0f, 100.0f, 50.0f},
    {"diffusion", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"density", ParamKind::Float, 0.0f, 100.0f, 100.0f},
    {"low shelf frequency", ParamKind::Float, 20.0f, 1000.0f, 250.0f},
    {"low shelf gain", ParamKind::Float, -36.0f, 12.0f, 0.0f},
    {"high cut", ParamKind::Float, 20.0f, 20000.0f, 20000.0f},
    {"early/late mix", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"wet level", ParamKind::Float, -80.0f, 20.0f, -6.0f},
    {"dry level", ParamKind::Float, -80.0f, 20.0f, 0.0f},
};
// Mutually prime-ish line lengths (ms) at full density, and the early taps' offsets and gains.
constexpr float LINE_MS[SfxReverbUnit::LINES] = {29.7f, 37.1f, 41.1f, 43.7f,
                                                 53.3f, 59.9f, 67.1f, 73.7f};
constexpr float DIFFUSER_MS[SfxReverbUnit::DIFFUSERS] = {4.7f, 3.6f, 12.7f, 9.3f};
constexpr float TAP_MS[SfxReverbUnit::TAPS] = {0.0f, 3.1f, 7.3f, 11.9f, 17.3f, 23.1f};
constexpr float TAP_GAIN[SfxReverbUnit::TAPS] = {0.42f, 0.34f, 0.29f, 0.23f, 0.19f, 0.15f};
constexpr float MAX_PRE_MS = 300.0f + 100.0f + 30.0f;
constexpr double PI = std::numbers::pi;
}  // namespace

SfxReverbUnit::SfxReverbUnit(int rate, int block) : DspUnit(DspType::SfxReverb, PARAMS, rate, block) {
    pre.assign(static_cast<size_t>(MAX_PRE_MS * rate / 1000.0f) + 2, 0.0f);
    for (int i = 0; i < LINES; ++i)
        lines[i].buf.assign(static_cast<size_t>(LINE_MS[i] * rate / 1000.0f) + 2, 0.0f);
    for (int i = 0; i < DIFFUSERS; ++i) {
        diffusers[i].buf.assign(static_cast<size_t>(DIFFUSER_MS[i] * rate / 1000.0f) + 2, 0.0f);
        diffusers[i].length = static_cast<int>(diffusers[i].buf.size()) - 1;
    }
    for (auto* v : {&shelved, &early, &late, &scratch, &wetLeft, &wetRight}) v->assign(CHUNK, 0.0f);
    network.assign(static_cast<size_t>(LINES) * CHUNK, 0.0f);
}

void SfxReverbUnit::Configure() {
    const double fs = sampleRate;
    const double t60 = Param(SFXREVERB_DECAYTIME) / 1000.0;
    const double hfRatio = Param(SFXREVERB_HFDECAYRATIO) / 100.0;
    const double hfRef = std::min<double>(Param(SFXREVERB_HFREFERENCE), 0.45 * fs);
    const double density = Param(SFXREVERB_DENSITY) / 100.0;
    const double cosW = std::cos(2.0 * PI * hfRef / fs);
    for (int i = 0; i < LINES; ++i) {
        const int maxLen = static_cast<int>(lines[i].buf.size()) - 1;
        const int len = std::clamp(static_cast<int>(maxLen * (0.55 + 0.45 * density)), 8, maxLen);
        lines[i].length = len;
        // Loop gain for -60 dB after t60; at hfRef the decay is hfRatio times as long.
        const double gDc = std::pow(10.0, -3.0 * len / (fs * t60));
        const double gHf = std::pow(10.0, -3.0 * len / (fs * t60 * hfRatio));
        const double r2 = (gHf / gDc) * (gHf / gDc);
        double a = 0.0;
        if (r2 < 0.999999) {
            const double b = 1.0 - r2 * cosW;
            a = (b - std::sqrt(std::max(0.0, b * b - (1.0 - r2) * (1.0 - r2)))) / (1.0 - r2);
        }
        lineGain[i] = static_cast<float>(gDc);
        lineCoef[i] = static_cast<float>(a);
        lineInCoef[i] = 1.0f - lineCoef[i];
    }
    diffusion = 0.7f * Param(SFXREVERB_DIFFUSION) / 100.0f;

    const double earlyFrames = Param(SFXREVERB_EARLYDELAY) * fs / 1000.0;
    const int preMax = static_cast<int>(pre.size()) - 1;
    for (int t = 0; t < TAPS; ++t)
        earlyTaps[t] = std::clamp(static_cast<int>(earlyFrames + TAP_MS[t] * fs / 1000.0), 0, preMax);
    lateTap = std::clamp(
        static_cast<int>(earlyFrames + Param(SFXREVERB_LATEDELAY) * fs / 1000.0), 0, preMax);
    // A chunk's pre-delay writes must not reach what its taps still read, and a line's reads
    // must all come from before the chunk.
    maxChunk = static_cast<int>(pre.size()) - std::max(lateTap, *std::max_element(earlyTaps, earlyTaps + TAPS));
    for (const Delay& d : lines) maxChunk = std::min(maxChunk, d.length);
    maxChunk = std::clamp(maxChunk, 1, CHUNK);

    {   // RBJ low shelf, slope 1
        const double A = std::pow(10.0, Param(SFXREVERB_LOWSHELFGAIN) / 40.0);
        const double w = 2.0 * PI * std::min<double>(Param(SFXREVERB_LOWSHELFFREQUENCY), 0.45 * fs) / fs;
        const double cs = std::cos(w), alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
        const double sa = 2.0 * std::sqrt(A) * alpha;
        const double a0 = (A + 1) + (A - 1) * cs + sa;
        lowShelf.SetCoefficients(A * ((A + 1) - (A - 1) * cs + sa) / a0,
                                 2 * A * ((A - 1) - (A + 1) * cs) / a0,
                                 A * ((A + 1) - (A - 1) * cs - sa) / a0,
                                 -2 * ((A - 1) + (A + 1) * cs) / a0,
                                 ((A + 1) + (A - 1) * cs - sa) / a0);
    }
    const double cut = Param(SFXREVERB_HIGHCUT);
    highCutOn = cut < 0.45 * fs;
    if (highCutOn) {  // RBJ low-pass, Q = 1/sqrt(2)
        const double w = 2.0 * PI * cut / fs;
        const double cs = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1 + alpha;
        highCut.SetCoefficients((1 - cs) / 2 / a0, (1 - cs) / a0, (1 - cs) / 2 / a0, -2 * cs / a0,
                                (1 - alpha) / a0);
    }
    const float mix = Param(SFXREVERB_EARLYLATEMIX) / 100.0f;
    earlyGain = 1.0f - mix;
    lateGain = mix;
    wet = DbToGain(Param(SFXREVERB_WETLEVEL));
    dry = DbToGain(Param(SFXREVERB_DRYLEVEL));
}


namespace {
// n frames of a ring from position `from` on, in at most two plain copies (n <= size).
void ReadRing(const float* ring, int size, int from, float* dst, int n) {
    const int first = std::min(n, size - from);
    std::copy_n(ring + from, first, dst);
    std::copy_n(ring, n - first, dst + first);
}
void WriteRing(float* ring, int size, int at, const float* src, int n) {
    const int first = std::min(n, size - at);
    std::copy_n(src, first, ring + at);
    std::copy_n(src + first, n - first, ring);
}
int Back(int pos, int frames, int size) {
    const int p = pos - frames;
    return p < 0 ? p + size : p;
}
int Advance(int pos, int frames, int size) {
    const int p = pos + frames;
    return p >= size ? p - size : p;
}
}  // namespace

void SfxReverbUnit::Process(const float* in, float* out, int frames, int channels) {
    const bool wantRight = channels == 2 && !highCutOn;
    for (int done = 0; done < frames;) {
        const float* chunkIn = in + static_cast<ptrdiff_t>(done) * channels;
        const int n = std::min(frames - done, maxChunk);
        Shelve(chunkIn, n, channels);
        EarlyAndLate(n);
        Diffuse(n);
        Network(n, wantRight);
        if (highCutOn) highCut.Process(wetLeft.data(), wetLeft.data(), n);
        Mix(chunkIn, out + static_cast<ptrdiff_t>(done) * channels, n, channels);
        done += n;
    }
}

// Mono sum through the low shelf.
void SfxReverbUnit::Shelve(const float* in, int n, int channels) {
    float* __restrict x = shelved.data();
    if (channels == 1) {
        std::copy_n(in, n, x);
    } else {
        const float scale = static_cast<float>(channels);
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f + in[i * channels];
            for (int c = 1; c < channels; ++c) sum += in[i * channels + c];
            x[i] = sum / scale;
        }
    }
    lowShelf.Process(x, x, n);
}

// Into the pre-delay ring, then the early reflections and the late reverb's input from its taps.
void SfxReverbUnit::EarlyAndLate(int n) {
    const int size = static_cast<int>(pre.size());
    float* ring = pre.data();
    WriteRing(ring, size, prePos, shelved.data(), n);
    // Tap reads start where the sample-by-sample loop would have read at the chunk's first frame.
    float* __restrict e = early.data();
    std::fill_n(e, n, 0.0f);
    for (int t = 0; t < TAPS; ++t) {
        const float g = TAP_GAIN[t];
        const int from = Back(prePos, earlyTaps[t], size);
        const int first = std::min(n, size - from);
        const float* __restrict a = ring + from;
        for (int i = 0; i < first; ++i) e[i] += g * a[i];
        for (int i = first; i < n; ++i) e[i] += g * ring[i - first];
    }
    ReadRing(ring, size, Back(prePos, lateTap, size), late.data(), n);
    prePos = Advance(prePos, n, size);
}

// Schroeder all-passes in series. Each pass runs in spans that neither wrap nor read what the
// span itself writes, so a span's delayed samples are copied out before it is written.
void SfxReverbUnit::Diffuse(int n) {
    const float g = diffusion;
    float* __restrict x = late.data();
    float* __restrict delayed = scratch.data();
    for (Delay& d : diffusers) {
        const int size = static_cast<int>(d.buf.size());
        float* __restrict ring = d.buf.data();
        int pos = d.pos;
        for (int done = 0; done < n;) {
            const int from = Back(pos, d.length, size);
            const int m = std::min({n - done, size - pos, size - from, d.length});
            std::copy_n(ring + from, m, delayed);
            float* __restrict w = ring + pos;
            float* __restrict v = x + done;
            for (int i = 0; i < m; ++i) {
                const float s = v[i] + g * delayed[i];
                w[i] = s;
                v[i] = delayed[i] - g * s;
            }
            pos = Advance(pos, m, size);
            done += m;
        }
        d.pos = pos;
    }
}

namespace {
constexpr int LINES = SfxReverbUnit::LINES;
// Looked up once at load time, so the render path never waits on a first-use guard.
const bool HAS_AVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
constexpr int CHUNK = SfxReverbUnit::CHUNK;

// The lines' one-pole filters and gains over `frames` frames (a multiple of four): the lines are
// read from src[l], transposed into lanes, filtered frame after frame, and written back as rows.
void FilterLinesSse2(const float* const* src, float* rows, int frames, const float* inCoef,
                     const float* fbCoef, const float* gain, float* state) {
    const __m128 inLo = _mm_loadu_ps(inCoef), inHi = _mm_loadu_ps(inCoef + 4);
    const __m128 fbLo = _mm_loadu_ps(fbCoef), fbHi = _mm_loadu_ps(fbCoef + 4);
    const __m128 gLo = _mm_loadu_ps(gain), gHi = _mm_loadu_ps(gain + 4);
    __m128 sLo = _mm_loadu_ps(state), sHi = _mm_loadu_ps(state + 4);
    for (int i = 0; i < frames; i += 4) {
        __m128 r[LINES];
        for (int l = 0; l < LINES; ++l) r[l] = _mm_loadu_ps(src[l] + i);
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
        _MM_TRANSPOSE4_PS(r[4], r[5], r[6], r[7]);
        for (int f = 0; f < 4; ++f) {  // r[f]: frame i + f, lines 0-3; r[4 + f]: lines 4-7
            sLo = _mm_add_ps(_mm_mul_ps(inLo, r[f]), _mm_mul_ps(fbLo, sLo));
            sHi = _mm_add_ps(_mm_mul_ps(inHi, r[4 + f]), _mm_mul_ps(fbHi, sHi));
            r[f] = _mm_mul_ps(gLo, sLo);
            r[4 + f] = _mm_mul_ps(gHi, sHi);
        }
        _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);  // back to r[l]: line l, frames i..i+3
        _MM_TRANSPOSE4_PS(r[4], r[5], r[6], r[7]);
        for (int l = 0; l < LINES; ++l) _mm_storeu_ps(rows + l * CHUNK + i, r[l]);
    }
    _mm_storeu_ps(state, sLo);
    _mm_storeu_ps(state + 4, sHi);
}

// 8 x 8 transpose in registers.
__attribute__((target("avx2"))) inline void Transpose8(__m256* r) {
    __m256 t[8], u[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_ps(r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_ps(r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 2; ++k) {
        u[4 * k] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0x44);
        u[4 * k + 1] = _mm256_shuffle_ps(t[4 * k], t[4 * k + 2], 0xEE);
        u[4 * k + 2] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0x44);
        u[4 * k + 3] = _mm256_shuffle_ps(t[4 * k + 1], t[4 * k + 3], 0xEE);
    }
    for (int k = 0; k < 4; ++k) {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// The same eight frames at a time with all eight lines in one register: fewer shuffles for the
// transposes, the same arithmetic in each lane.
__attribute__((target("avx2"))) void FilterLinesAvx2(const float* const* src, float* rows,
                                                     int frames, const float* inCoef,
                                                     const float* fbCoef, const float* gain,
                                                     float* state) {
    const __m256 in = _mm256_loadu_ps(inCoef), fb = _mm256_loadu_ps(fbCoef);
    const __m256 g = _mm256_loadu_ps(gain);
    __m256 s = _mm256_loadu_ps(state);
    const int eights = frames / 8 * 8;
    for (int i = 0; i < eights; i += 8) {
        __m256 r[LINES];
        for (int l = 0; l < LINES; ++l) r[l] = _mm256_loadu_ps(src[l] + i);
        Transpose8(r);  // r[f]: frame i + f, all lines
        for (int f = 0; f < 8; ++f) {
            s = _mm256_add_ps(_mm256_mul_ps(in, r[f]), _mm256_mul_ps(fb, s));
            r[f] = _mm256_mul_ps(g, s);
        }
        Transpose8(r);
        for (int l = 0; l < LINES; ++l) _mm256_storeu_ps(rows + l * CHUNK + i, r[l]);
    }
    _mm256_storeu_ps(state, s);
    if (eights < frames) {
        const float* rest[LINES];
        for (int l = 0; l < LINES; ++l) rest[l] = src[l] + eights;
        FilterLinesSse2(rest, rows + eights, frames - eights, inCoef, fbCoef, gain, state);
    }
}

void FilterLines(const float* const* src, float* rows, int frames, const float* inCoef,
                 const float* fbCoef, const float* gain, float* state) {
    (HAS_AVX2 ? FilterLinesAvx2 : FilterLinesSse2)(src, rows, frames, inCoef, fbCoef, gain, state);
}
// The Householder mix of the filtered rows back into the lines (with the late input, alternating
// in sign) and the two wet outputs (the lines summed with alternating signs), frames in lanes.
struct MixArgs {
    const float* rows;
    float* const* dst;
    const float *lateIn, *earlyIn;
    float *left, *right;
    bool wantRight;
    float house, earlyGain, lateScale;
};

// Frames: a multiple of four. (Eight at a time in wider registers measured no faster.)
void MixLines(const MixArgs& a, int frames) {
    const __m128 vHouse = _mm_set1_ps(a.house), vHalf = _mm_set1_ps(0.5f);
    const __m128 vNegHalf = _mm_set1_ps(-0.5f), zero = _mm_setzero_ps();
    const __m128 vEarly = _mm_set1_ps(a.earlyGain), vLate = _mm_set1_ps(a.lateScale);
    for (int i = 0; i < frames; i += 4) {
        __m128 o[LINES];
        for (int l = 0; l < LINES; ++l) o[l] = _mm_loadu_ps(a.rows + l * CHUNK + i);
        __m128 sum = zero;
        for (int l = 0; l < LINES; ++l) sum = _mm_add_ps(sum, o[l]);
        const __m128 h = _mm_mul_ps(vHouse, sum);
        const __m128 lt = _mm_loadu_ps(a.lateIn + i);
        const __m128 plus = _mm_mul_ps(vHalf, lt), minus = _mm_mul_ps(vNegHalf, lt);
        for (int l = 0; l < LINES; ++l)
            _mm_storeu_ps(a.dst[l] + i, _mm_add_ps(_mm_sub_ps(o[l], h), (l & 1) ? minus : plus));
        __m128 sl = zero;
        for (int l = 0; l < LINES; ++l) sl = (l & 2) ? _mm_sub_ps(sl, o[l]) : _mm_add_ps(sl, o[l]);
        const __m128 e = _mm_mul_ps(vEarly, _mm_loadu_ps(a.earlyIn + i));
        _mm_storeu_ps(a.left + i, _mm_add_ps(e, _mm_mul_ps(vLate, sl)));
        if (a.wantRight) {
            __m128 sr = zero;
            for (int l = 0; l < LINES; ++l)
                sr = (l & 4) ? _mm_sub_ps(sr, o[l]) : _mm_add_ps(sr, o[l]);
            _mm_storeu_ps(a.right + i, _mm_add_ps(e, _mm_mul_ps(vLate, sr)));
        }
    }
}

}  // namespace

// The eight lines are filtered four frames at a time with the lines in lanes, into rows, and
// mixed back in rows (frames in lanes). A line's read and write go straight to its ring unless
// they wrap, and then through its row.
void SfxReverbUnit::Network(int n, bool wantRight) {
    float* rows = network.data();
    const float* src[LINES];
    float* dst[LINES];
    for (int l = 0; l < LINES; ++l) {
        Delay& d = lines[l];
        const int size = static_cast<int>(d.buf.size());
        const int from = Back(d.pos, d.length, size);
        float* row = rows + l * CHUNK;
        if (from + n <= size) {
            src[l] = d.buf.data() + from;
        } else {
            ReadRing(d.buf.data(), size, from, row, n);
            src[l] = row;
        }
        dst[l] = d.pos + n <= size ? d.buf.data() + d.pos : row;
    }
    const float* lateIn = late.data();
    const float* earlyIn = early.data();
    float* __restrict left = wetLeft.data();
    float* __restrict right = wetRight.data();
    const float lateScale = lateGain * 0.5f;
    const float house = 2.0f / LINES;

    // First the lines' filters, the one chain that runs from frame to frame: outputs in rows.
    const int groups = n / 4 * 4;
    FilterLines(src, rows, groups, lineInCoef, lineCoef, lineGain, lineState);
    for (int i = groups; i < n; ++i)
        for (int l = 0; l < LINES; ++l) {
            lineState[l] = lineInCoef[l] * src[l][i] + lineCoef[l] * lineState[l];
            rows[l * CHUNK + i] = lineGain[l] * lineState[l];
        }

    // Then the mixing, frames independent of each other.
    const MixArgs args{rows, dst, lateIn, earlyIn, left, right, wantRight, house, earlyGain, lateScale};
    MixLines(args, groups);
    for (int i = groups; i < n; ++i) {  // the chunk's last frames, the same sums one at a time
        float sum = 0;
        for (int l = 0; l < LINES; ++l) sum += rows[l * CHUNK + i];
        const float h = house * sum;
        float sl = 0, sr = 0;
        for (int l = 0; l < LINES; ++l) {
            const float o = rows[l * CHUNK + i];
            dst[l][i] = o - h + ((l & 1) ? -0.5f : 0.5f) * lateIn[i];
            sl += (l & 2) ? -o : o;
            sr += (l & 4) ? -o : o;
        }
        left[i] = earlyGain * earlyIn[i] + lateScale * sl;
        right[i] = earlyGain * earlyIn[i] + lateScale * sr;
    }

    for (int l = 0; l < LINES; ++l) {
        Delay& d = lines[l];
        const int size = static_cast<int>(d.buf.size());
        if (dst[l] != d.buf.data() + d.pos) WriteRing(d.buf.data(), size, d.pos, dst[l], n);
        d.pos = Advance(d.pos, n, size);
    }
}

// Dry + wet (the high cut was run with the network: one filter state, so the image is mono after
// the cut).
void SfxReverbUnit::Mix(const float* in, float* out, int n, int channels) {
    const float* __restrict wl = wetLeft.data();
    const float* __restrict wr = wetRight.data();
    const float d = dry, w = wet;
    if (channels == 1) {
        for (int i = 0; i < n; ++i) out[i] = d * in[i] + w * wl[i];
        return;
    }
    const bool stereoWet = channels == 2 && !highCutOn;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] =
                d * in[i * channels + c] + w * ((c == 1 && stereoWet) ? wr[i] : wl[i]);
}

}  // namespace mixer::dsp
