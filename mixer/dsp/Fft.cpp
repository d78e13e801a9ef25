#include "mixer/dsp/Fft.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

// Machines with AVX2 get a build of the passes with eight-lane registers, picked once at load
// time. Not FMA: the same multiplies and adds in the same order, so every build gives the same
// bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FFT_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FFT_WIDE_CLONES
#endif

namespace mixer::dsp {

namespace {

using V4 = float __attribute__((vector_size(16)));
using V8 = float __attribute__((vector_size(32)));
// By reference, as eight-lane values passed by value would differ between the two builds' ABIs.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Store(float* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void Splat(V& v, float x) {
    v = x - V{};  // x in every lane, exactly (x - +0 is x, -0 included)
}

// Four sub-transforms per V4 lane group, or eight per V8: the butterflies of pass p.
template <class V>
[[gnu::always_inline]] inline void Radix4Columns(int s, int n1, int p, const float* __restrict xr,
                                                 const float* __restrict xi, float* __restrict yr,
                                                 float* __restrict yi, const float* w) {
    constexpr int L = sizeof(V) / sizeof(float);
    V c1r, c1i, c2r, c2i, c3r, c3i;
    Splat(c1r, w[p]);
    Splat(c1i, w[n1 + p]);
    Splat(c2r, w[2 * n1 + p]);
    Splat(c2i, w[3 * n1 + p]);
    Splat(c3r, w[4 * n1 + p]);
    Splat(c3i, w[5 * n1 + p]);
    const float* aR = xr + s * p;
    const float* aI = xi + s * p;
    const int sn = s * n1;
    float* y0r = yr + s * 4 * p;
    float* y0i = yi + s * 4 * p;
    for (int q = 0; q < s; q += L) {
        V ar, ai, br, bi, cr, ci, dr, di;
        Load(ar, aR + q);
        Load(ai, aI + q);
        Load(br, aR + sn + q);
        Load(bi, aI + sn + q);
        Load(cr, aR + 2 * sn + q);
        Load(ci, aI + 2 * sn + q);
        Load(dr, aR + 3 * sn + q);
        Load(di, aI + 3 * sn + q);
        const V apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
        const V bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
        const V t1r = amcR + bmdI, t1i = amcI - bmdR;
        const V t2r = apcR - bpdR, t2i = apcI - bpdI;
        const V t3r = amcR - bmdI, t3i = amcI + bmdR;
        Store(y0r + q, apcR + bpdR);
        Store(y0i + q, apcI + bpdI);
        Store(y0r + s + q, t1r * c1r - t1i * c1i);
        Store(y0i + s + q, t1r * c1i + t1i * c1r);
        Store(y0r + 2 * s + q, t2r * c2r - t2i * c2i);
        Store(y0i + 2 * s + q, t2r * c2i + t2i * c2r);
        Store(y0r + 3 * s + q, t3r * c3r - t3i * c3i);
        Store(y0i + 3 * s + q, t3r * c3i + t3i * c3r);
    }
}

// s == 4: the butterflies of passes p and p + 1 side by side, four lanes each; the same
// operations per lane as above. Their outputs lie apart, so each half is stored on its own.
[[gnu::always_inline]] inline void Radix4PairOfFour(int n1, int p, const float* __restrict xr,
                                                    const float* __restrict xi,
                                                    float* __restrict yr, float* __restrict yi,
                                                    const float* w) {
    constexpr int s = 4;
    const auto twiddle = [&](int run, V8& v) {
        const float a = w[run * n1 + p], b = w[run * n1 + p + 1];
        v = V8{a, a, a, a, b, b, b, b};
    };
    V8 c1r, c1i, c2r, c2i, c3r, c3i;
    twiddle(0, c1r);
    twiddle(1, c1i);
    twiddle(2, c2r);
    twiddle(3, c2i);
    twiddle(4, c3r);
    twiddle(5, c3i);
    const float* aR = xr + s * p;
    const float* aI = xi + s * p;
    const int sn = s * n1;
    V8 ar, ai, br, bi, cr, ci, dr, di;
    Load(ar, aR);
    Load(ai, aI);
    Load(br, aR + sn);
    Load(bi, aI + sn);
    Load(cr, aR + 2 * sn);
    Load(ci, aI + 2 * sn);
    Load(dr, aR + 3 * sn);
    Load(di, aI + 3 * sn);
    const V8 apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
    const V8 bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
    const V8 t1r = amcR + bmdI, t1i = amcI - bmdR;
    const V8 t2r = apcR - bpdR, t2i = apcI - bpdI;
    const V8 t3r = amcR - bmdI, t3i = amcI + bmdR;
    float* y0r = yr + s * 4 * p;
    float* y0i = yi + s * 4 * p;
    const auto store = [&](int m, const V8& re, const V8& im) {
        std::memcpy(y0r + m * s, &re, 4 * sizeof(float));
        std::memcpy(y0r + 16 + m * s, reinterpret_cast<const float*>(&re) + 4, 4 * sizeof(float));
        std::memcpy(y0i + m * s, &im, 4 * sizeof(float));
        std::memcpy(y0i + 16 + m * s, reinterpret_cast<const float*>(&im) + 4, 4 * sizeof(float));
    };
    store(0, apcR + bpdR, apcI + bpdI);
    store(1, t1r * c1r - t1i * c1i, t1r * c1i + t1i * c1r);
    store(2, t2r * c2r - t2i * c2i, t2r * c2i + t2i * c2r);
    store(3, t3r * c3r - t3i * c3i, t3r * c3i + t3i * c3r);
}

// One radix-4 Stockham pass: n points per sub-transform, s sub-transforms side by side.
// w holds w^p, w^2p, w^3p (w = e^(-2 pi i / n)) for p < n/4 as six runs: re1 im1 re2 im2 re3 im3.
FFT_WIDE_CLONES void Radix4(int n, int s, const float* __restrict xr, const float* __restrict xi,
                            float* __restrict yr, float* __restrict yi, const float* __restrict w) {
    const int n1 = n / 4;
    const float* w1r = w;
    const float* w1i = w + n1;
    const float* w2r = w + 2 * n1;
    const float* w2i = w + 3 * n1;
    const float* w3r = w + 4 * n1;
    const float* w3i = w + 5 * n1;
    if (s == 1) {  // first pass: vectorise across p
        for (int p = 0; p < n1; ++p) {
            const float ar = xr[p], ai = xi[p], br = xr[p + n1], bi = xi[p + n1];
            const float cr = xr[p + 2 * n1], ci = xi[p + 2 * n1];
            const float dr = xr[p + 3 * n1], di = xi[p + 3 * n1];
            const float apcR = ar + cr, apcI = ai + ci, amcR = ar - cr, amcI = ai - ci;
            const float bpdR = br + dr, bpdI = bi + di, bmdR = br - dr, bmdI = bi - di;
            // j (b - d) = (-bmdI, bmdR)
            const float t1r = amcR + bmdI, t1i = amcI - bmdR;  // a - c - j(b - d)
            const float t2r = apcR - bpdR, t2i = apcI - bpdI;
            const float t3r = amcR - bmdI, t3i = amcI + bmdR;  // a - c + j(b - d)
            yr[4 * p] = apcR + bpdR;
            yi[4 * p] = apcI + bpdI;
            yr[4 * p + 1] = t1r * w1r[p] - t1i * w1i[p];
            yi[4 * p + 1] = t1r * w1i[p] + t1i * w1r[p];
            yr[4 * p + 2] = t2r * w2r[p] - t2i * w2i[p];
            yi[4 * p + 2] = t2r * w2i[p] + t2i * w2r[p];
            yr[4 * p + 3] = t3r * w3r[p] - t3i * w3i[p];
            yi[4 * p + 3] = t3r * w3i[p] + t3i * w3r[p];
        }
        return;
    }
    // Later passes: s is a multiple of 4, a vector of sub-transforms at a time.
    if (s >= 8) {
        for (int p = 0; p < n1; ++p) Radix4Columns<V8>(s, n1, p, xr, xi, yr, yi, w);
    } else if (n1 % 2 == 0) {
        for (int p = 0; p < n1; p += 2) Radix4PairOfFour(n1, p, xr, xi, yr, yi, w);
    } else {
        for (int p = 0; p < n1; ++p) Radix4Columns<V4>(s, n1, p, xr, xi, yr, yi, w);
    }
}

// The last pass of an odd power of two: n = 2, twiddle 1.
FFT_WIDE_CLONES void Radix2Last(int s, const float* __restrict xr, const float* __restrict xi,
                                float* __restrict yr, float* __restrict yi) {
    for (int q = 0; q < s; ++q) {
        const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + s] = ar - br;
        yi[q + s] = ai - bi;
    }
}

// The same pass of an inverse transform (real and imaginary parts swapped on the way in),
// stored straight as interleaved samples: out[2q] the real part, out[2q + 1] the imaginary.
FFT_WIDE_CLONES void Radix2LastInterleaved(int s, const float* __restrict xr,
                                           const float* __restrict xi, float* __restrict out) {
    for (int q = 0; q < s; ++q) {
        const float ar = xr[q], ai = xi[q], br = xr[q + s], bi = xi[q + s];
        out[2 * q] = ai + bi;
        out[2 * q + 1] = ar + br;
        out[2 * (q + s)] = ai - bi;
        out[2 * (q + s) + 1] = ar - br;
    }
}

}  // namespace

Fft::Fft(int n) : size(n), half(n / 2) {
    if (n < 16 || (n & (n - 1)) != 0)
        throw std::invalid_argument("Fft size must be a power of two");
    const double pi2 = 2.0 * std::numbers::pi;
    for (int len = half; len >= 4; len /= 4) {
        const int n1 = len / 4;
        const size_t at = stageTw.size();
        stageTw.resize(at + 6 * static_cast<size_t>(n1));
        for (int p = 0; p < n1; ++p) {
            for (int k = 1; k <= 3; ++k) {
                const double a = -pi2 * k * p / len;
                stageTw[at + (2 * k - 2) * n1 + p] = static_cast<float>(std::cos(a));
                stageTw[at + (2 * k - 1) * n1 + p] = static_cast<float>(std::sin(a));
            }
        }
    }
    realTwRe.resize(half);
    realTwIm.resize(half);
    for (int k = 0; k < half; ++k) {
        realTwRe[k] = static_cast<float>(std::cos(-pi2 * k / n));
        realTwIm[k] = static_cast<float>(std::sin(-pi2 * k / n));
    }
    bufRe.resize(half);
    bufIm.resize(half);
    tmpRe.resize(half);
    tmpIm.resize(half);
    binRe.resize(half + 1);
    binIm.resize(half + 1);
}

int Fft::Complex(float* re, float* im, float* re2, float* im2, float* swappedOut) const {
    float* xr = re;
    float* xi = im;
    float* yr = re2;
    float* yi = im2;
    int where = 0;
    const float* tw = stageTw.data();
    int len = half, s = 1;
    for (; len >= 4; len /= 4, s *= 4) {
        Radix4(len, s, xr, xi, yr, yi, tw);
        tw += 6 * (len / 4);
        std::swap(xr, yr);
        std::swap(xi, yi);
        where ^= 1;
    }
    if (len == 2) {
        if (swappedOut) {
            Radix2LastInterleaved(s, xr, xi, swappedOut);
            return -1;
        }
        Radix2Last(s, xr, xi, yr, yi);
        where ^= 1;
    }
    return where;
}

namespace {

// Split the even and odd samples' spectra out of the packed one.
FFT_WIDE_CLONES void SplitBins(int half, const float* __restrict zr, const float* __restrict zi,
                               const float* __restrict twRe, const float* __restrict twIm,
                               float* __restrict re, float* __restrict im) {
    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[half] = zr[0] - zi[0];
    im[half] = 0.0f;
    for (int k = 1; k < half; ++k) {
        const float ar = zr[k], ai = zi[k], br = zr[half - k], bi = -zi[half - k];  // conj Z[m-k]
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        // (Z[k] - conj Z[m-k]) / 2i
        const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
        const float wr = twRe[k], wi = twIm[k];
        re[k] = er + or_ * wr - oi * wi;
        im[k] = ei + or_ * wi + oi * wr;
    }
}

// The inverse of SplitBins, times two: the packed half-size spectrum.
FFT_WIDE_CLONES void JoinBins(int half, const float* __restrict re, const float* __restrict im,
                              const float* __restrict twRe, const float* __restrict twIm,
                              float* __restrict zr, float* __restrict zi) {
    zr[0] = re[0] + re[half];
    zi[0] = re[0] - re[half];
    for (int k = 1; k < half; ++k) {
        const float ar = re[k], ai = im[k];
        const float br = re[half - k], bi = -im[half - k];
        const float er = ar + br, ei = ai + bi;  // 2 E
        const float dr = ar - br, di = ai - bi;
        const float wr = twRe[k], wi = -twIm[k];                      // e^(+2 pi i k / size)
        const float or_ = dr * wr - di * wi, oi = dr * wi + di * wr;  // 2 O
        zr[k] = er - oi;                                              // 2 E + i 2 O
        zi[k] = ei + or_;
    }
}

FFT_WIDE_CLONES void Deinterleave(int half, const float* __restrict in, float* __restrict a,
                                  float* __restrict b) {
    for (int j = 0; j < half; ++j) {
        a[j] = in[2 * j];
        b[j] = in[2 * j + 1];
    }
}

FFT_WIDE_CLONES void DeinterleaveWindowed(int half, const float* __restrict in,
                                          const float* __restrict w, float* __restrict a,
                                          float* __restrict b) {
    // Multiplied where they lie, then dealt out: the compiler will not vectorise the strided
    // form well. half is a multiple of 8.
    for (int j = 0; j < half; j += 8) {
        V8 x0, x1, w0, w1;
        Load(x0, in + 2 * j);
        Load(x1, in + 2 * j + 8);
        Load(w0, w + 2 * j);
        Load(w1, w + 2 * j + 8);
        const V8 p0 = x0 * w0, p1 = x1 * w1;
        const V8 even = __builtin_shufflevector(p0, p1, 0, 2, 4, 6, 8, 10, 12, 14);
        const V8 odd = __builtin_shufflevector(p0, p1, 1, 3, 5, 7, 9, 11, 13, 15);
        Store(a + j, even);
        Store(b + j, odd);
    }
}

FFT_WIDE_CLONES void Interleave(int half, const float* __restrict a, const float* __restrict b,
                                float* __restrict out) {
    for (int j = 0; j < half; ++j) {
        out[2 * j] = a[j];
        out[2 * j + 1] = b[j];
    }
}

}  // namespace

void Fft::Forward(const float* in, float* re, float* im) const {
    float* zr = bufRe.data();
    float* zi = bufIm.data();
    Deinterleave(half, in, zr, zi);
    if (Complex(zr, zi, tmpRe.data(), tmpIm.data()) == 1) {
        zr = tmpRe.data();
        zi = tmpIm.data();
    }
    SplitBins(half, zr, zi, realTwRe.data(), realTwIm.data(), re, im);
}

void Fft::Forward(const float* in, const float* window, float* re, float* im) const {
    float* zr = bufRe.data();
    float* zi = bufIm.data();
    DeinterleaveWindowed(half, in, window, zr, zi);
    if (Complex(zr, zi, tmpRe.data(), tmpIm.data()) == 1) {
        zr = tmpRe.data();
        zi = tmpIm.data();
    }
    SplitBins(half, zr, zi, realTwRe.data(), realTwIm.data(), re, im);
}

void Fft::Inverse(const float* re, const float* im, float* out) const {
    float* zr = bufRe.data();
    float* zi = bufIm.data();
    JoinBins(half, re, im, realTwRe.data(), realTwIm.data(), zr, zi);
    // The inverse complex FFT is the forward one with real and imaginary parts swapped.
    const int where = Complex(zi, zr, tmpIm.data(), tmpRe.data(), out);
    if (where < 0) return;  // already interleaved into out
    if (where == 1) {
        zr = tmpRe.data();
        zi = tmpIm.data();
    }
    Interleave(half, zr, zi, out);
}

void Fft::Forward(const float* in, std::complex<float>* out) const {
    Forward(in, binRe.data(), binIm.data());
    for (int k = 0; k <= half; ++k) out[k] = {binRe[k], binIm[k]};
}

void Fft::Inverse(const std::complex<float>* in, float* out) const {
    for (int k = 0; k <= half; ++k) {
        binRe[k] = in[k].real();
        binIm[k] = in[k].imag();
    }
    Inverse(binRe.data(), binIm.data(), out);
}

}  // namespace mixer::dsp
