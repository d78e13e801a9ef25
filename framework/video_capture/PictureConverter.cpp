#include "framework/video_capture/PictureConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Wendor::VideoCapture {

// The words are read as bytes B, G, R, A.
static_assert(std::endian::native == std::endian::little);

namespace {

// Fixed point: weights and blended channels carry 7 fraction bits, so a blended channel
// (255 x 128 at most) and the products of the colour matrix stay within 16 and 32 bits.
constexpr int ONE = 128;
constexpr int SHIFT = 7;

// BT.601 limited range, as 8-bit integers over 256.
constexpr int YR = 66, YG = 129, YB = 25;
constexpr int UR = -38, UG = -74, UB = 112;
constexpr int VR = 112, VG = -94, VB = -18;

// Bilinear taps of `out` positions over `in` samples, centres aligned.
void MakeTaps(std::vector<int>& index, std::vector<uint32_t>& weights, int in, int out) {
    index.resize(static_cast<size_t>(out));
    weights.resize(static_cast<size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, static_cast<double>(in - 1));
        int first = static_cast<int>(at);
        int next = static_cast<int>(std::lround((at - first) * ONE));
        if (next == ONE) {
            ++first;
            next = 0;
        }
        index[static_cast<size_t>(i)] = first;
        // Both weights in one word, the first one low: the pair the vector code multiplies by.
        weights[static_cast<size_t>(i)] =
            static_cast<uint32_t>(ONE - next) | (static_cast<uint32_t>(next) << 16);
    }
}

// One source row blended with the next (bytes x 128). A plain loop over bytes, which the
// compiler turns into vector code.
void BlendRows(const uint8_t* __restrict a, const uint8_t* __restrict b, int bytes, uint32_t w,
               int16_t* __restrict out) {
    const int wa = static_cast<int>(w & 0xFFFF), wb = static_cast<int>(w >> 16);
    if (wb == 0) {
        for (int i = 0; i < bytes; ++i) out[i] = static_cast<int16_t>(a[i] << SHIFT);
        return;
    }
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<int16_t>(a[i] * wa + b[i] * wb);
}

int Luma(int b, int g, int r) { return ((YR * r + YG * g + YB * b + (128 << SHIFT)) >> 15) + 16; }

// A blended row (4 channels x 128, one padding pixel at the end) resampled across: the Y row
// and, per pair of output pixels, the sums of their B, G, R (and A) channels.
void ScaleRow(const int16_t* __restrict in, const int* __restrict index,
              const uint32_t* __restrict weights, int outW, uint8_t* __restrict yRow,
              uint16_t* __restrict pairs) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i yCoef = _mm_setr_epi16(YB, YG, YR, 0, YB, YG, YR, 0);
    const __m128i round7 = _mm_set1_epi32(1 << (SHIFT - 1));
    const __m128i yRound = _mm_set1_epi32(128 << SHIFT);
    const __m128i y16 = _mm_set1_epi16(16);
    // Two output pixels: their channels x 128 as int16 B0 G0 R0 A0 B1 G1 R1 A1.
    const auto two = [&](int at) {
        __m128i p[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + index[at + k] * 4));
            const __m128i t = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));  // B B' G G' ...
            const __m128i m = _mm_madd_epi16(t, _mm_set1_epi32(static_cast<int>(weights[at + k])));
            p[k] = _mm_srai_epi32(_mm_add_epi32(m, round7), SHIFT);
        }
        return _mm_packs_epi32(p[0], p[1]);
    };
    // Y of two pixels: 25B+129G, 66R per pixel, summed in pairs: lanes 0 and 2.
    const auto luma = [&](__m128i px) {
        const __m128i m = _mm_madd_epi16(px, yCoef);
        return _mm_add_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    };
    for (; x + 4 <= outW; x += 4) {
        const __m128i a = two(x), b = two(x + 2);
        const __m128i la = luma(a), lb = luma(b);
        __m128i y = _mm_unpacklo_epi64(_mm_shuffle_epi32(la, _MM_SHUFFLE(3, 1, 2, 0)),
                                       _mm_shuffle_epi32(lb, _MM_SHUFFLE(3, 1, 2, 0)));
        y = _mm_srai_epi32(_mm_add_epi32(y, yRound), 15);
        y = _mm_add_epi16(_mm_packs_epi32(y, y), y16);
        const int four = _mm_cvtsi128_si32(_mm_packus_epi16(y, y));
        std::memcpy(yRow + x, &four, 4);
        // Pair sums fit unsigned 16 bits (2 x 255 x 128).
        const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(a, _mm_srli_si128(a, 8)),
                                                _mm_add_epi16(b, _mm_srli_si128(b, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + x * 2), sums);
    }
#endif
    for (; x < outW; x += 2) {
        int px[2][4];
        for (int k = 0; k < 2; ++k) {
            const int16_t* p = in + index[x + k] * 4;
            const int wa = static_cast<int>(weights[x + k] & 0xFFFF);
            const int wb = static_cast<int>(weights[x + k] >> 16);
            for (int c = 0; c < 4; ++c)
                px[k][c] = (p[c] * wa + p[c + 4] * wb + (1 << (SHIFT - 1))) >> SHIFT;
            yRow[x + k] = static_cast<uint8_t>(Luma(px[k][0], px[k][1], px[k][2]));
        }
        for (int c = 0; c < 4; ++c) pairs[x * 2 + c] = static_cast<uint16_t>(px[0][c] + px[1][c]);
    }
}

// U and V of each 2 x 2 block from the pair sums of its two rows: the mean of the block x 128.
void Chroma(const uint16_t* __restrict top, const uint16_t* __restrict bottom, int count,
            uint8_t* __restrict uRow, uint8_t* __restrict vRow) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i uCoef = _mm_setr_epi16(UB, UG, UR, 0, UB, UG, UR, 0);
    const __m128i vCoef = _mm_setr_epi16(VB, VG, VR, 0, VB, VG, VR, 0);
    const __m128i round = _mm_set1_epi32(128 << SHIFT);
    const __m128i c128 = _mm_set1_epi16(128);
    // Two blocks' means as int16 B G R A B' G' R' A'.
    const auto mean = [&](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at * 4));
        return _mm_srli_epi16(_mm_avg_epu16(a, b), 1);
    };
    // Two blocks' values of one matrix row in lanes 0 and 2.
    const auto dot = [](__m128i m, __m128i coef) {
        const __m128i p = _mm_madd_epi16(m, coef);
        return _mm_add_epi32(p, _mm_shuffle_epi32(p, _MM_SHUFFLE(2, 3, 0, 1)));
    };
    const auto four = [&](__m128i lo, __m128i hi) {
        __m128i v = _mm_unpacklo_epi64(_mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 2, 0)),
                                       _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 2, 0)));
        v = _mm_srai_epi32(_mm_add_epi32(v, round), 15);
        v = _mm_add_epi16(_mm_packs_epi32(v, v), c128);
        return _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i m0 = mean(x), m1 = mean(x + 2);
        const int u = four(dot(m0, uCoef), dot(m1, uCoef));
        const int v = four(dot(m0, vCoef), dot(m1, vCoef));
        std::memcpy(uRow + x, &u, 4);
        std::memcpy(vRow + x, &v, 4);
    }
#endif
    for (; x < count; ++x) {
        int m[3];
        for (int c = 0; c < 3; ++c) m[c] = ((top[x * 4 + c] + bottom[x * 4 + c] + 1) >> 1) >> 1;
        const auto value = [&](int cb, int cg, int cr) {
            return static_cast<uint8_t>(
                ((cb * m[0] + cg * m[1] + cr * m[2] + (128 << SHIFT)) >> 15) + 128);
        };
        uRow[x] = value(UB, UG, UR);
        vRow[x] = value(VB, VG, VR);
    }
}

}  // namespace

PictureConverter::Rect PictureConverter::CropFor(int width, int height, int outWidth,
                                                 int outHeight) {
    int w = width, h = height;
    // Within a pixel of the aspect is kept whole, so a picture cut to it is not cut again.
    const int64_t excess =
        static_cast<int64_t>(width) * outHeight - static_cast<int64_t>(height) * outWidth;
    if (std::abs(excess) < std::max(outWidth, outHeight)) return {0, 0, width, height};
    if (excess > 0)
        w = static_cast<int>(static_cast<int64_t>(height) * outWidth / outHeight);
    else
        h = static_cast<int>(static_cast<int64_t>(width) * outHeight / outWidth);
    w = std::max(1, w);
    h = std::max(1, h);
    return {(width - w) / 2, (height - h) / 2, w, h};
}

void PictureConverter::Prepare(int width, int height, int outWidth, int outHeight) {
    if (width == inW && height == inH && outWidth == outW && outHeight == outH) return;
    inW = width;
    inH = height;
    outW = outWidth;
    outH = outHeight;
    MakeTaps(columnIndex, columnWeights, inW, outW);
    MakeTaps(rowIndex, rowWeights, inH, outH);
    // One pixel more than the row: the last column's tap reads its neighbour.
    blended.assign(static_cast<size_t>(inW + 1) * 4, 0);
    for (auto& p : pairs) p.assign(static_cast<size_t>(outW) * 2, 0);
}

bool PictureConverter::Convert(const uint32_t* argb, int stride, int width, int height,
                               int outWidth, int outHeight, uint8_t* const planes[3],
                               const int linesizes[3]) {
    if (!argb || width <= 0 || height <= 0 || stride < width || outWidth <= 0 || outHeight <= 0 ||
        outWidth % 2 || outHeight % 2)
        return false;
    Prepare(width, height, outWidth, outHeight);
    const auto sourceRow = [&](int y) {
        return reinterpret_cast<const uint8_t*>(argb + static_cast<std::ptrdiff_t>(y) * stride);
    };
    int16_t* b = blended.data();
    for (int y = 0; y < outH; ++y) {
        const int first = rowIndex[static_cast<size_t>(y)];
        BlendRows(sourceRow(first), sourceRow(std::min(first + 1, inH - 1)), inW * 4,
                  rowWeights[static_cast<size_t>(y)], b);
        std::copy(b + (inW - 1) * 4, b + inW * 4, b + inW * 4);
        ScaleRow(b, columnIndex.data(), columnWeights.data(), outW,
                 planes[0] + static_cast<std::ptrdiff_t>(y) * linesizes[0], pairs[y & 1].data());
        if (y & 1) {
            const std::ptrdiff_t row = y / 2;
            Chroma(pairs[0].data(), pairs[1].data(), outW / 2, planes[1] + row * linesizes[1],
                   planes[2] + row * linesizes[2]);
        }
    }
    return true;
}

}  // namespace Wendor::VideoCapture
