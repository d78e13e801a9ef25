#include "mixer/dsp/PitchShiftUnit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Machines with AVX2 get a build of the per-bin loops with eight-lane registers, picked once at
// load time. Not FMA: the same multiplies and adds in the same order, so every build gives the
// same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PITCH_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#define PITCH_AVX2_TAPS 1
#include <immintrin.h>
#else
#define PITCH_WIDE_CLONES
#define PITCH_AVX2_TAPS 0
#endif

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"pitch", ParamKind::Float, 0.5f, 2.0f, 1.0f},
    {"FFT size", ParamKind::Float, PitchShiftUnit::MIN_FFT, PitchShiftUnit::MAX_FFT, 1024.0f, true},
    {"overlap", ParamKind::Float, 1.0f, 32.0f, 4.0f},
    {"max channels", ParamKind::Float, 0.0f, 16.0f, 0.0f},
};
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;

// Phase advance needs about 1e-4 rad, not libm's last bit: these are good to a few 1e-6 rad,
// inline and branch-free (selects, plain multiplies and adds, no fused ones), so the loop over
// the peaks vectorises and every build gives the same result.
inline float FastAtan2(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float hi = ax > ay ? ax : ay;
    const float lo = ax > ay ? ay : ax;
    const float z = lo / (hi > 1e-37f ? hi : 1e-37f);  // atan on [0, 1], odd minimax polynomial
    const float z2 = z * z;
    float a = ((((-0.0117212f * z2 + 0.05265332f) * z2 - 0.11643287f) * z2 + 0.19354346f) * z2 -
               0.33262347f) *
                  z2 +
              0.99997726f;
    a *= z;
    // Octants by selecting constants (the compiler will not speculate arithmetic into a
    // select): offset + sign * a, exact for the signs +-1 and the offsets 0.
    a = (ay > ax ? 0.5f * PI : 0.0f) + (ay > ax ? -1.0f : 1.0f) * a;
    a = (x < 0.0f ? PI : 0.0f) + (x < 0.0f ? -1.0f : 1.0f) * a;
    return (y < 0.0f ? -1.0f : 1.0f) * a;
}

// cos and sin of x for any moderate x: reduced to a quarter turn, then Taylor to degree 8 / 9.
inline void FastPolar(float x, float& re, float& im) {
    const float q = x * (2.0f / PI);
    const int k = static_cast<int>(q + (q < 0.0f ? -0.5f : 0.5f));
    const float kf = static_cast<float>(k);
    const float r = (x - kf * 1.5703125f) - kf * 4.8382679e-4f;  // pi/2 in two parts
    const float r2 = r * r;
    const float s =
        r *
        (1.0f + r2 * (-1.0f / 6 + r2 * (1.0f / 120 + r2 * (-1.0f / 5040 + r2 * (1.0f / 362880)))));
    const float c =
        1.0f + r2 * (-0.5f + r2 * (1.0f / 24 + r2 * (-1.0f / 720 + r2 * (1.0f / 40320))));
    // Quarter turns k: (c, s), (-s, c), (-c, -s), (s, -c).
    const int odd = k & 1, half = (k >> 1) & 1;
    const float a = odd ? s : c, b = odd ? c : s;
    re = ((odd ^ half) ? -1.0f : 1.0f) * a;
    im = (half ? -1.0f : 1.0f) * b;
}

// x in (-3 pi, 3 pi) into [-pi, pi], branch-free like the above.
inline float Wrap(float x) {
    for (int i = 0; i < 2; ++i) x += (x > PI ? -TWO_PI : 0.0f) + (x < -PI ? TWO_PI : 0.0f);
    return x;
}

// The bins k in [from, to) whose flag (0 or 1) is set, in order, into out; returns how many.
// out may be written up to 8 entries past the count.
int PackFlaggedPlain(const int* flag, int from, int to, int* out) {
    int count = 0;
    for (int k = from; k < to; ++k) {
        out[count] = k;
        count += flag[k];
    }
    return count;
}

#if PITCH_AVX2_TAPS
// Eight bins at a time: their flags as a mask, whose set positions come from a table.
__attribute__((target("avx2,popcnt"))) int PackFlaggedWide(const int* flag, int from, int to,
                                                           int* out) {
    static const auto positions = [] {
        std::array<unsigned long long, 256> t{};
        for (int m = 0; m < 256; ++m) {
            int c = 0;
            for (int b = 0; b < 8; ++b)
                if (m & (1 << b)) t[m] |= static_cast<unsigned long long>(b) << (8 * c++);
        }
        return t;
    }();
    int count = 0, k = from;
    for (; k + 8 <= to; k += 8) {
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(flag + k));
        const __m256i set = _mm256_sub_epi32(_mm256_setzero_si256(), f);  // 1 -> all ones
        const int mask = _mm256_movemask_ps(_mm256_castsi256_ps(set));
        const __m256i at = _mm256_cvtepu8_epi32(
            _mm_cvtsi64_si128(static_cast<long long>(positions[static_cast<unsigned>(mask)])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count),
                            _mm256_add_epi32(_mm256_set1_epi32(k), at));
        count += _mm_popcnt_u32(static_cast<unsigned>(mask));
    }
    return count + PackFlaggedPlain(flag, k, to, out + count);
}
#endif

int PackFlagged(const int* flag, int from, int to, int* out) {
#if PITCH_AVX2_TAPS
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (wide) return PackFlaggedWide(flag, from, to, out);
#endif
    return PackFlaggedPlain(flag, from, to, out);
}

// The hot loops of a frame, apart from the unit so that they can be built twice (see above).
struct ShiftJob {
    int half, limit;
    float pitch;
    bool continues;  // the previous spectra hold the frame before
    const float *xr, *xi, *pxr, *pxi, *pyr, *pyi, *binTurn, *turnPitch;
    float *yr, *yi, *mag2;
    float *rotRe, *rotIm, *rotNorm;  // per peak
    int *flags, *eventFlags, *events, *peaks, *bounds;
};

using V8 = float __attribute__((vector_size(32)));

// Per peak i (at bin peaks[i]): the unit turn that continues its partial (none where the
// partial starts afresh); m2 is scratch. Apart, so its arguments' restrict holds.
PITCH_WIDE_CLONES void PhaseTurns(const int* __restrict peaks, int np, const ShiftJob& j,
                                  float* __restrict rotRe, float* __restrict rotIm,
                                  float* __restrict m2) {
    const float* __restrict xr = j.xr;
    const float* __restrict xi = j.xi;
    const float* __restrict pxr = j.pxr;
    const float* __restrict pxi = j.pxi;
    const float* __restrict pyr = j.pyr;
    const float* __restrict pyi = j.pyi;
    const float* __restrict bt = j.binTurn;
    const float* __restrict tp = j.turnPitch;
    const float* __restrict mag2 = j.mag2;
    const float pitch = j.pitch;
    const bool continues = j.continues;
    for (int i = 0; i < np; ++i) {
        const int k = peaks[i];
        // d = x conj(px), turned back by the bin's own advance over one hop.
        const float dr = xr[k] * pxr[k] + xi[k] * pxi[k];
        const float di = xi[k] * pxr[k] - xr[k] * pxi[k];
        const float dphi = Wrap(FastAtan2(di, dr) - bt[k]);
        float er, ei;
        FastPolar(tp[k] + dphi * pitch, er, ei);
        // py conj(x): the synthesis phase minus the analysis phase.
        const float qr = pyr[k] * xr[k] + pyi[k] * xi[k];
        const float qi = pyi[k] * xr[k] - pyr[k] * xi[k];
        const float rr = qr * er - qi * ei;
        const float ri = qr * ei + qi * er;
        // Only the turn matters; a peak fading into digital silence has no phase left
        // to continue, and 0/0 would turn the whole region into NaN.
        const float rotNorm = rr * rr + ri * ri;
        const bool use =
            continues & (pyr[k] * pyr[k] + pyi[k] * pyi[k] > 1e-6f * mag2[k]) & (rotNorm > 1e-30f);
        rotRe[i] = use ? rr : 1.0f;
        rotIm[i] = use ? ri : 0.0f;
        m2[i] = use ? rotNorm : 1.0f;
    }
    // Normalised apart, as a checked square root keeps the loop above from vectorising.
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= np; i += 4) {
        const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(_mm_loadu_ps(m2 + i)));
        _mm_storeu_ps(rotRe + i, _mm_mul_ps(_mm_loadu_ps(rotRe + i), inv));
        _mm_storeu_ps(rotIm + i, _mm_mul_ps(_mm_loadu_ps(rotIm + i), inv));
    }
#endif
    for (; i < np; ++i) {
        const float inv = 1.0f / std::sqrt(m2[i]);
        rotRe[i] *= inv;
        rotIm[i] *= inv;
    }
}

PITCH_WIDE_CLONES void ShiftSpectrum(const ShiftJob& j) {
    const int half = j.half, limit = j.limit;
    const float* __restrict xr = j.xr;
    const float* __restrict xi = j.xi;
    float* __restrict mag2 = j.mag2;
    for (int k = 0; k <= half; ++k) mag2[k] = xr[k] * xr[k] + xi[k] * xi[k];
    // The loudest bin, eight lanes at a time: a maximum is the same in any order.
    V8 top = {};
    int k0 = 0;
    for (; k0 + 8 <= half + 1; k0 += 8) {
        V8 m;
        std::memcpy(&m, mag2 + k0, sizeof m);
        top = top < m ? m : top;
    }
    float maxMag = 0;
    for (int i = 0; i < 8; ++i) maxMag = std::max(maxMag, top[i]);
    for (; k0 <= half; ++k0) maxMag = std::max(maxMag, mag2[k0]);
    const float floor = maxMag * 1e-12f;

    // Branch-free, as noise makes peaks too irregular to predict: first flags per bin
    // (vectorises), then the flagged bins packed. Besides the peaks, the bins lower than the
    // one before and no higher than the one after: the first lowest bin between two peaks is
    // always one of them, so the search for it only visits these.
    int* __restrict flag = j.flags;
    int* __restrict events = j.events;
    int* __restrict eventFlag = j.eventFlags;
    for (int k = 1; k < half; ++k) {
        const float m = mag2[k], before = mag2[k - 1], after = mag2[k + 1];
        const int peak = static_cast<int>(m > floor) & static_cast<int>(m > before) &
                         static_cast<int>(m >= after);
        flag[k] = peak;
        eventFlag[k] = peak | (static_cast<int>(m < before) & static_cast<int>(m <= after));
    }
    // Peaks past the first one at or above the cutoff would only be dropped below.
    int scanEnd = std::min(limit, half);
    while (scanEnd < half && !flag[scanEnd]) ++scanEnd;
    scanEnd = std::min(scanEnd + 1, half);
    const int ne = PackFlagged(eventFlag, 1, scanEnd, events);
    int first = 0, last = ne - 1;
    while (first < ne && !flag[events[first]]) ++first;
    while (last > first && !flag[events[last]]) --last;
    float* __restrict yr = j.yr;
    float* __restrict yi = j.yi;
    if (first == ne) {
        std::copy(xr, xr + half + 1, yr);
        std::copy(xi, xi + half + 1, yi);
    } else {
        // Each bin belongs to the peak on its side of the first lowest bin between two peaks.
        // One pass over the events from the first peak to the last, restarting at each peak,
        // with selects instead of branches.
        int* __restrict peaks = j.peaks;
        int* __restrict bounds = j.bounds;
        bounds[0] = 0;
        int m = events[first], b = 1;
        peaks[0] = m;
        // Mostly peaks and valleys simply take turns: then each bound depends on its own
        // three events only, found without the scan's chain of selects (the same result).
        const int ne2 = last - first + 1;
        int irregular = (ne2 & 1) ^ 1;
        for (int t = 0; t < ne2; ++t) irregular |= flag[events[first + t]] ^ (~t & 1);
        if (!irregular) {
            const int* __restrict ev = events + first;
            b = (ne2 + 1) / 2;
            for (int i = 1; i < b; ++i) {
                const int p = ev[2 * i - 2], v = ev[2 * i - 1], q = ev[2 * i];
                const float mp = mag2[p], mv = mag2[v], mq = mag2[q];
                const bool lower = mv < mp;
                const int cand = lower ? v : p;
                const float lowest = lower ? mv : mp;
                bounds[i] = mq < lowest ? q : cand;
                peaks[i] = q;
            }
        } else {
#if defined(__SSE2__)
            __m128 lowest = _mm_set_ss(mag2[m]);
            for (int t = first + 1; t <= last; ++t) {
                const int k = events[t];
                const __m128 v = _mm_load_ss(mag2 + k);
                m = _mm_comilt_ss(v, lowest) ? k : m;
                lowest = _mm_min_ss(v, lowest);  // v < lowest ? v : lowest
                const int f = flag[k];
                bounds[b] = m;
                peaks[b] = k;
                b += f;
                m = f ? k : m;
                const __m128 reset = _mm_castsi128_ps(_mm_cvtsi32_si128(-f));
                lowest = _mm_or_ps(_mm_and_ps(reset, v), _mm_andnot_ps(reset, lowest));
            }
#else
            float lowest = mag2[m];
            for (int t = first + 1; t <= last; ++t) {
                const int k = events[t];
                const float v = mag2[k];
                const bool lower = v < lowest;
                m = lower ? k : m;
                lowest = lower ? v : lowest;
                const int f = flag[k];
                bounds[b] = m;
                peaks[b] = k;
                b += f;
                m = f ? k : m;
                lowest = f ? v : lowest;
            }
#endif
        }
        int np = b;
        bounds[np] = half + 1;
        // Above the cutoff everything is cleared: skip the peaks whose region starts there.
        while (bounds[np - 1] >= limit) --np;
        // A partial that was there a frame ago continues its synthesis phase: advance it
        // by pitch times the analysis advance, and turn the peak's region by the difference.
        // A vector of peaks at a time, each lane loading its own peak's values.
        float* __restrict rotRe = j.rotRe;
        float* __restrict rotIm = j.rotIm;
        float* __restrict m2 = j.rotNorm;
        // Padded to whole vectors with copies of the last peak, so that no lane runs the
        // scalar remainder (the spare turns are never read).
        const int padded = (np + 7) & ~7;
        for (int i = np; i < padded; ++i) peaks[i] = peaks[np - 1];
        PhaseTurns(peaks, padded, j, rotRe, rotIm, m2);
        // Each region's bins turned by its peak's unit turn in whole vectors: a store past the
        // region's end is overwritten by the next region, or lands past the cutoff (cleared
        // below) or in the spectra's spare lanes. Nothing is read back, so no load waits on
        // the overlapping stores.
        for (int i = 0; i < np; ++i) {
            const float cr = rotRe[i], ci = rotIm[i];
            const V8 vr = {cr, cr, cr, cr, cr, cr, cr, cr};
            const V8 vi = {ci, ci, ci, ci, ci, ci, ci, ci};
            const int end = std::min(bounds[i + 1], limit);
            for (int k = bounds[i]; k < end; k += 8) {
                V8 a, c;
                std::memcpy(&a, xr + k, sizeof a);
                std::memcpy(&c, xi + k, sizeof c);
                const V8 re = a * vr - c * vi, im = a * vi + c * vr;
                std::memcpy(yr + k, &re, sizeof re);
                std::memcpy(yi + k, &im, sizeof im);
            }
        }
    }
    std::fill(yr + limit, yr + half + 1, 0.0f);
    std::fill(yi + limit, yi + half + 1, 0.0f);
}

// Outputs [from, to) from the overlap-add and window-sum rings (at their first sample), which
// are cleared for the frames to come; before `silent` there is no output yet.
template <bool UNIT>
inline void NormalisedOutLoop(float* __restrict acc, float* __restrict norm, int from, int to,
                              int silent, float* __restrict dst, int stride) {
    for (int j = from; j < to; ++j) {
        const float w = norm[j - from];
        const float v = acc[j - from] / (w > 1e-4f ? w : 1e-4f);
        dst[UNIT ? j : j * stride] = (j >= silent && w > 1e-4f) ? v : 0.0f;
        acc[j - from] = 0.0f;
        norm[j - from] = 0.0f;
    }
}
PITCH_WIDE_CLONES void NormalisedOut(float* __restrict acc, float* __restrict norm, int from,
                                     int to, int silent, float* __restrict dst) {
    NormalisedOutLoop<true>(acc, norm, from, to, silent, dst, 1);
}
void NormalisedOut(float* acc, float* norm, int from, int to, int silent, float* dst, int stride) {
    NormalisedOutLoop<false>(acc, norm, from, to, silent, dst, stride);
}

// The resampling taps' runs (see Taps), for the overlap-add below.
struct TapRuns {
    const int* index;
    const float *c0, *c1, *c2, *c3, *w2;
};

// Taps [from, to) of the synthesis frame g added to acc and norm from their first sample.
void AddTaps(const TapRuns& t, const float* g, int from, int to, float* __restrict acc,
             float* __restrict norm) {
    const int* index = t.index;
    const float *c0 = t.c0, *c1 = t.c1, *c2 = t.c2, *c3 = t.c3, *w2 = t.w2;
    for (int i = from; i < to; ++i) norm[i - from] += w2[i];
    int i = from;
#if defined(__SSE2__)
    // Four taps at once: their four neighbourhoods loaded as rows, transposed into columns.
    // The same multiplies and adds in the same order as the loop below, so the same bytes.
    for (; i + 4 <= to; i += 4) {
        __m128 r0 = _mm_loadu_ps(g + index[i] - 1);
        __m128 r1 = _mm_loadu_ps(g + index[i + 1] - 1);
        __m128 r2 = _mm_loadu_ps(g + index[i + 2] - 1);
        __m128 r3 = _mm_loadu_ps(g + index[i + 3] - 1);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 lo =
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c0 + i), r0), _mm_mul_ps(_mm_loadu_ps(c1 + i), r1));
        const __m128 hi =
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(c2 + i), r2), _mm_mul_ps(_mm_loadu_ps(c3 + i), r3));
        float* a = acc + (i - from);
        _mm_storeu_ps(a, _mm_add_ps(_mm_loadu_ps(a), _mm_add_ps(lo, hi)));
    }
#endif
    for (; i < to; ++i) {
        const float* y = g + index[i];
        const float lo = c0[i] * y[-1] + c1[i] * y[0];
        const float hi = c2[i] * y[1] + c3[i] * y[2];
        acc[i - from] += lo + hi;
    }
}

#if PITCH_AVX2_TAPS
// Tap a's neighbourhood in the low half, tap a + 4's in the high one.
__attribute__((target("avx2"))) inline __m256 TapRows(const float* g, const int* index, int a) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(g + index[a] - 1)),
                                _mm_loadu_ps(g + index[a + 4] - 1), 1);
}

// Eight taps at once: taps i..i+3 in the low halves, i+4..i+7 in the high ones, transposed
// per half as above; the same operations per tap, so the same bytes.
__attribute__((target("avx2"))) void AddTapsWide(const TapRuns& t, const float* g, int from, int to,
                                                 float* __restrict acc, float* __restrict norm) {
    const int* index = t.index;
    const float *c0 = t.c0, *c1 = t.c1, *c2 = t.c2, *c3 = t.c3, *w2 = t.w2;
    int i = from;
    for (; i + 8 <= to; i += 8) {
        float* w = norm + (i - from);
        _mm256_storeu_ps(w, _mm256_add_ps(_mm256_loadu_ps(w), _mm256_loadu_ps(w2 + i)));
        const __m256 r0 = TapRows(g, index, i), r1 = TapRows(g, index, i + 1);
        const __m256 r2 = TapRows(g, index, i + 2), r3 = TapRows(g, index, i + 3);
        const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        const __m256 y0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 y2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 y3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 lo = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(c0 + i), y0),
                                        _mm256_mul_ps(_mm256_loadu_ps(c1 + i), y1));
        const __m256 hi = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(c2 + i), y2),
                                        _mm256_mul_ps(_mm256_loadu_ps(c3 + i), y3));
        float* a = acc + (i - from);
        _mm256_storeu_ps(a, _mm256_add_ps(_mm256_loadu_ps(a), _mm256_add_ps(lo, hi)));
    }
    for (; i < to; ++i) {
        norm[i - from] += w2[i];
        const float* y = g + index[i];
        const float lo = c0[i] * y[-1] + c1[i] * y[0];
        const float hi = c2[i] * y[1] + c3[i] * y[2];
        acc[i - from] += lo + hi;
    }
}
#endif

// Below 4 frames per window the Hann overlap-add ripples; more than 32 buys nothing.
int UsedOverlap(float overlap) {
    int o = 4;
    while (o * 2 <= overlap && o < 32) o *= 2;
    return o;
}
}  // namespace

PitchShiftUnit::PitchShiftUnit(int rate, int block)
    : DspUnit(DspType::PitchShift, PARAMS, rate, block) {
    for (int i = 0, size = MIN_FFT; size <= MAX_FFT; ++i, size *= 2)
        plans[i] = std::make_unique<Fft>(size);
    for (auto& c : chans) {
        c.in.assign(2 * MAX_FFT, 0.0f);
        c.acc.assign(RING, 0.0f);
        c.norm.assign(RING, 0.0f);
        for (auto* v : {&c.prevXr, &c.prevXi, &c.prevYr, &c.prevYi})
            v->assign(MAX_FFT / 2 + 9, 0.0f);  // 8 spare lanes, as below
    }
    window.resize(MAX_FFT + 1);
    synth.assign(MAX_FFT + 3, 0.0f);
    // A frame reaches N / (2 pitch) each side, pitch >= 0.5.
    for (auto* v : {&taps.c0, &taps.c1, &taps.c2, &taps.c3, &taps.weight2})
        v->resize(2 * MAX_FFT + 2);
    taps.index.resize(2 * MAX_FFT + 2);
    mag2.resize(MAX_FFT / 2 + 1);
    binTurn.resize(MAX_FFT / 2 + 1);
    peakWork.resize(3 * PEAK_LANE);
    turnPitch.resize(MAX_FFT / 2 + 1);
    // 8 spare lanes: the region turns read and write whole vectors past the last bin.
    for (auto* v : {&Xr, &Xi, &Yr, &Yi}) v->resize(MAX_FFT / 2 + 9);
    flags.resize(MAX_FFT / 2 + 1);
    events.resize(MAX_FFT / 2 + 9);  // packed eight at a time
    peaks.resize(MAX_FFT / 2 + 9);   // padded to whole vectors
    eventFlags.resize(MAX_FFT / 2 + 1);
    bounds.resize(MAX_FFT / 2 + 2);
}

int PitchShiftUnit::Latency(int fftSize, int overlap) {
    // A frame reaches as far as N from its centre (pitch 0.5) and is ready N/2 after it.
    return fftSize * 3 / 2 + fftSize / UsedOverlap(static_cast<float>(overlap));
}

void PitchShiftUnit::Configure() {
    pitch = Param(PITCHSHIFT_PITCH);
    maxChannels = static_cast<int>(Param(PITCHSHIFT_MAXCHANNELS));
    const int size = static_cast<int>(Param(PITCHSHIFT_FFTSIZE));
    const int ov = UsedOverlap(Param(PITCHSHIFT_OVERLAP));
    if (size == n && ov == overlapUsed) {
        if (pitch != tapsPitch) MakeTaps();
        return;
    }
    n = size;
    overlapUsed = ov;
    hop = n / ov;
    latency = Latency(n, ov);
    int idx = 0;
    while ((MIN_FFT << idx) < n) ++idx;
    fft = plans[idx].get();
    for (int i = 0; i <= n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(TWO_PI * static_cast<float>(i) / static_cast<float>(n));
    Reset();
    MakeTaps();
}

void PitchShiftUnit::MakeTaps() {
    // Output sample `centre + d` reads the synthesis frame at half + d * pitch.
    tapsPitch = pitch;
    const int half = n / 2;
    const double reach = half / static_cast<double>(pitch);
    const long long lo = static_cast<long long>(std::ceil(-reach));
    const long long hi = static_cast<long long>(std::floor(reach));
    const float invN = 1.0f / static_cast<float>(n);
    int count = 0;
    tapOffset = 0;
    for (long long d = lo; d <= hi; ++d) {
        const double ud = half + static_cast<double>(d) * pitch;
        if (ud < 0.0 || ud > static_cast<double>(n - 1)) continue;
        if (count == 0) tapOffset = static_cast<int>(d);
        const int i0 = static_cast<int>(ud);
        const float t = static_cast<float>(ud - i0);
        const float w = window[i0] + t * (window[i0 + 1] - window[i0]);
        const double tt = t, wn = static_cast<double>(w * invN);
        // Cubic (Catmull-Rom) interpolation through g[i0 - 1 .. i0 + 2], as weights.
        taps.index[count] = i0;
        taps.c0[count] = static_cast<float>(wn * tt * (-0.5 + tt * (1.0 - 0.5 * tt)));
        taps.c1[count] = static_cast<float>(wn * (1.0 + tt * tt * (-2.5 + 1.5 * tt)));
        taps.c2[count] = static_cast<float>(wn * tt * (0.5 + tt * (2.0 - 1.5 * tt)));
        taps.c3[count] = static_cast<float>(wn * tt * tt * (-0.5 + 0.5 * tt));
        taps.weight2[count] = w * w;
        ++count;
    }
    numTaps = count;
    // Per bin: its own phase advance over one analysis hop, and that advance times pitch,
    // both as angles of less than a turn.
    for (int k = 0; k <= half; ++k) {
        const int binAdvance = static_cast<int>((static_cast<long long>(k) * hop) % n);
        binTurn[k] = TWO_PI * static_cast<float>(binAdvance) / static_cast<float>(n);
        const double turns = static_cast<double>(k) * hop * pitch / n;
        turnPitch[k] = static_cast<float>(2.0 * std::numbers::pi * (turns - std::floor(turns)));
    }
}

void PitchShiftUnit::Reset() {
    for (auto& c : chans) {
        std::fill(c.in.begin(), c.in.end(), 0.0f);
        std::fill(c.acc.begin(), c.acc.end(), 0.0f);
        std::fill(c.norm.begin(), c.norm.end(), 0.0f);
        c.hasPrev = false;
    }
    inPos = 0;
    hopCount = 0;
    time = 0;
}

void PitchShiftUnit::Process(const float* in, float* out, int frames, int channels) {
    const int used = std::min(
        {channels, static_cast<int>(MAX_CHANNELS), maxChannels > 0 ? maxChannels : channels});
    // Spans up to the next hop: a frame made at a span's end writes no sample the span reads
    // (it reaches back at most 1.5 N, the read lags by more), so each channel runs in plain
    // loops over the span.
    for (int i = 0; i < frames;) {
        const int span = std::min(frames - i, hop - hopCount);
        const int wrap = std::min(span, n - inPos);
        for (int c = 0; c < used; ++c) {
            float* ring = chans[c].in.data();
            const float* src = in + static_cast<long long>(i) * channels + c;
            if (channels == 1) {
                std::copy(src, src + wrap, ring + inPos);
                std::copy(src + wrap, src + span, ring + inPos + wrap - n);
            } else {
                for (int j = 0; j < wrap; ++j) ring[inPos + j] = src[j * channels];
                for (int j = wrap; j < span; ++j) ring[inPos + j - n] = src[j * channels];
            }
            // Mirrored one size up, so that the newest N samples are always one run.
            std::copy(ring + inPos, ring + inPos + wrap, ring + inPos + n);
            std::copy(ring, ring + (span - wrap), ring + n);
        }
        for (int c = used; c < channels; ++c)
            for (int j = 0; j < span; ++j) out[(i + j) * channels + c] = in[(i + j) * channels + c];
        inPos = span == wrap ? inPos + span : inPos + span - n;
        if (inPos == n) inPos = 0;
        const long long start = time - latency;  // where the span's first output is read
        time += span;
        hopCount += span;
        if (hopCount == hop) {
            hopCount = 0;
            for (int c = 0; c < used; ++c) Frame(chans[c]);
        }
        const int silent = start >= 0 ? 0 : static_cast<int>(std::min<long long>(-start, span));
        const int r0 = static_cast<int>(start & (RING - 1));
        const int seg = std::min(span, RING - r0);
        for (int c = 0; c < used; ++c) {
            float* dst = out + static_cast<long long>(i) * channels + c;
            ReadOut(chans[c], r0, 0, seg, silent, dst, channels);
            ReadOut(chans[c], 0, seg, span, silent, dst, channels);
        }
        i += span;
    }
}

void PitchShiftUnit::ReadOut(Channel& ch, int r, int from, int to, int silent, float* dst,
                             int stride) {
    float* acc = ch.acc.data() + r;
    float* norm = ch.norm.data() + r;
    if (stride == 1)
        NormalisedOut(acc, norm, from, to, silent, dst);
    else
        NormalisedOut(acc, norm, from, to, silent, dst, stride);
}

void PitchShiftUnit::Frame(Channel& ch) {
    const int half = n / 2;
    fft->Forward(ch.in.data() + inPos, window.data(), Xr.data(), Xi.data());

    if (pitch == 1.0f) {
        std::copy(Xr.begin(), Xr.begin() + half + 1, Yr.begin());
        std::copy(Xi.begin(), Xi.begin() + half + 1, Yi.begin());
    } else {
        ShiftJob job;
        job.half = half;
        // Partials above `limit` would alias once compressed.
        job.limit =
            pitch > 1.0f ? static_cast<int>(static_cast<float>(half) / pitch) + 1 : half + 1;
        job.pitch = pitch;
        job.continues = ch.hasPrev;
        job.xr = Xr.data();
        job.xi = Xi.data();
        job.pxr = ch.prevXr.data();
        job.pxi = ch.prevXi.data();
        job.pyr = ch.prevYr.data();
        job.pyi = ch.prevYi.data();
        job.binTurn = binTurn.data();
        job.turnPitch = turnPitch.data();
        job.yr = Yr.data();
        job.yi = Yi.data();
        job.mag2 = mag2.data();
        job.rotRe = peakWork.data();
        job.rotIm = peakWork.data() + PEAK_LANE;
        job.rotNorm = peakWork.data() + 2 * PEAK_LANE;
        job.flags = flags.data();
        job.events = events.data();
        job.peaks = peaks.data();
        job.bounds = bounds.data();
        job.eventFlags = eventFlags.data();
        ShiftSpectrum(job);
    }
    // This frame's spectra become the channel's previous ones (swapped, not copied).
    std::swap(Xr, ch.prevXr);
    std::swap(Xi, ch.prevXi);
    std::swap(Yr, ch.prevYr);
    std::swap(Yi, ch.prevYi);
    ch.hasPrev = true;
    float* g = synth.data() + 1;  // g[-1], g[n] and g[n + 1] read as silence
    fft->Inverse(ch.prevYr.data(), ch.prevYi.data(), g);
    g[n] = g[n + 1] = 0.0f;

    // Resample the frame by `pitch` around its centre and overlap-add it, in at most two runs
    // where the ring wraps.
    const long long first = time - half + tapOffset;
    const int r = static_cast<int>(first & (RING - 1));
    const int split = std::min(numTaps, RING - r);
    OverlapAdd(g, 0, split, ch.acc.data() + r, ch.norm.data() + r);
    OverlapAdd(g, split, numTaps, ch.acc.data(), ch.norm.data());
}

void PitchShiftUnit::OverlapAdd(const float* g, int from, int to, float* acc, float* norm) const {
    const TapRuns t{taps.index.data(), taps.c0.data(), taps.c1.data(),
                    taps.c2.data(),    taps.c3.data(), taps.weight2.data()};
#if PITCH_AVX2_TAPS
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        AddTapsWide(t, g, from, to, acc, norm);
        return;
    }
#endif
    AddTaps(t, g, from, to, acc, norm);
}

}  // namespace mixer::dsp
