/*
 * Fills, blends and samples 32-bit ARGB pixels in memory, one horizontal span at a time.
 * DrawTriangles prepares a mesh and passes each triangle to Triangle, while DrawCopy handles
 * upright rectangles; both build a row of source texels and give it to BlendSpan, which picks a
 * BlendRow loop for the blend mode. Pixels are covered when their centre lies inside, by one rule
 * for both shapes, so neighbours meet without gaps or double blending. The SSE2 branches use the
 * same integer arithmetic as the scalar ones. Row buffers are members that grow and are reused, so
 * one rasterizer must not draw from two threads at once.
 */
#include "engine/render/SoftwareRasterizer.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// floor(x / 255) for x <= 255 * 255, without a division; every step fits in 16 bits, which lets
// the compiler vectorise the blend loops.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

#if defined(__SSE2__)
// Div255 on eight lanes. The largest input, 255 * 255 = 65025, gives 65025 + 1 + 254 = 65280,
// which still fits an unsigned 16-bit lane, and 65280 >> 8 = 255.
inline __m128i Div255x8(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
}

// Two pixels as eight 16-bit channels, b g r a b g r a: the scalar formulas below, lane by lane.
template <BlendMode MODE>
inline __m128i Blend2(__m128i s, __m128i m, __m128i d) {
    // The texel times the modulating colour, alpha included. The low half of each product is the
    // whole product, since it is at most 65025.
    s = Div255x8(_mm_mullo_epi16(s, m));
    if constexpr (MODE == BlendMode::Opaque) {
        return s;
    } else {
        // 0xFF selects lane 3 four times in each half, which spreads each pixel's alpha over its
        // four channels.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        // _mm_set_epi16 lists the highest lane first, so the set lanes are 7 and 3, the alphas of
        // the two pixels.
        const __m128i alphaLane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        if constexpr (MODE == BlendMode::Alpha) {
            // The alpha lane is multiplied by 255 (kept), the colour lanes by alpha.
            const __m128i k = _mm_or_si128(_mm_andnot_si128(alphaLane, alpha),
                                           _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
            const __m128i p = Div255x8(_mm_mullo_epi16(s, k));
            // The destination keeps the share that the source leaves, in the alpha channel as
            // well. Both products round down, so their sum cannot pass 255.
            const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
            return _mm_add_epi16(p, Div255x8(_mm_mullo_epi16(d, inv)));
        } else {
            // Additive: the alpha lane gets nothing added; packing saturates the sums at 255.
            const __m128i k = _mm_andnot_si128(alphaLane, alpha);
            return _mm_add_epi16(d, Div255x8(_mm_mullo_epi16(s, k)));
        }
    }
}
#endif

// Blends n texels onto dst, each multiplied by col[i] when VARYING and otherwise by `colour`. Mode
// and colour source are template arguments, so the loop has no test for them per pixel. The row
// pointers are __restrict: dst must not overlap src or col.
template <BlendMode MODE, bool VARYING>
void BlendRow(uint32_t* __restrict dst, const uint32_t* __restrict src,
              const uint32_t* __restrict col, uint32_t colour, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The one colour widened to 16-bit channels for two pixels, the form in which Blend2
    // multiplies.
    const __m128i uniform = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // White at full alpha leaves a texel as it is, because Div255(x * 255) = x, so the
    // multiplication can be left out.
    const bool plain = !VARYING && colour == 0xFFFFFFFFu;
    const bool solid = !VARYING && (colour >> 24) == 255u;
    // Takes whole groups of four; up to three remaining pixels go to the scalar loop at the end.
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Opaque has no shortcut here, as a transparent texel must still overwrite the pixel.
        if constexpr (MODE != BlendMode::Opaque) {
            // Shortcuts that give the same bytes: four transparent texels change nothing, four
            // opaque ones under an opaque colour replace the pixels with the modulated texels.
            const __m128i a = _mm_and_si128(s, alphaMask);
            // Holds for any modulating colour: a texel alpha of 0 stays 0 when multiplied, and
            // then neither Alpha nor Additive changes the pixel.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
            if (MODE == BlendMode::Alpha && solid &&
                _mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
                if (plain) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
                } else {
                    const __m128i lo =
                        Blend2<BlendMode::Opaque>(_mm_unpacklo_epi8(s, zero), uniform, zero);
                    const __m128i hi =
                        Blend2<BlendMode::Opaque>(_mm_unpackhi_epi8(s, zero), uniform, zero);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
                }
                continue;
            }
        }
        // Loaded after the shortcuts, so groups that skip or replace never read the destination.
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i mLo = uniform, mHi = uniform;
        if constexpr (VARYING) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + i));
            mLo = _mm_unpacklo_epi8(m, zero);
            mHi = _mm_unpackhi_epi8(m, zero);
        }
        // Four pixels are widened to 16 bits in two halves, blended, and packed back to bytes; the
        // packing clamps each channel at 255.
        const __m128i lo =
            Blend2<MODE>(_mm_unpacklo_epi8(s, zero), mLo, _mm_unpacklo_epi8(d, zero));
        const __m128i hi =
            Blend2<MODE>(_mm_unpackhi_epi8(s, zero), mHi, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // The tail of the row, or the entire row where SSE2 is absent.
    for (; i < n; ++i) {
        const uint32_t m = VARYING ? col[i] : colour;
        const uint32_t s = src[i];
        // Worked example for Alpha: texel alpha 255 and colour alpha 128 give sa = 128. A red of
        // 200 becomes 25600 / 255 = 100, a destination red of 100 keeps 12700 / 255 = 49, and the
        // result is 149.
        const uint32_t sa = Div255((s >> 24) * (m >> 24));
        uint32_t sr = Div255(((s >> 16) & 255) * ((m >> 16) & 255));
        uint32_t sg = Div255(((s >> 8) & 255) * ((m >> 8) & 255));
        uint32_t sb = Div255((s & 255) * (m & 255));
        if constexpr (MODE == BlendMode::Opaque) {
            dst[i] = sa << 24 | sr << 16 | sg << 8 | sb;
        } else {
            const uint32_t d = dst[i];
            // Source colours are not premultiplied, so they are scaled by alpha here for both
            // remaining modes.
            sr = Div255(sr * sa);
            sg = Div255(sg * sa);
            sb = Div255(sb * sa);
            uint32_t da = d >> 24, dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
            if constexpr (MODE == BlendMode::Alpha) {
                const uint32_t inv = 255 - sa;
                dr = sr + Div255(inv * dr);
                dg = sg + Div255(inv * dg);
                db = sb + Div255(inv * db);
                da = sa + Div255(inv * da);
            } else {
                // Additive leaves the destination's alpha as it was and stops each colour at 255
                // instead of wrapping into the next channel.
                dr = std::min(255u, dr + sr);
                dg = std::min(255u, dg + sg);
                db = std::min(255u, db + sb);
            }
            dst[i] = da << 24 | dr << 16 | dg << 8 | db;
        }
    }
}

// a * (256 - f) + b * f, per channel, f in 0..256 (two channels per multiply).
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    // The weights add up to 256, so f = 0 returns a and f = 256 returns b exactly.
    const uint32_t g = 256 - f;
    // Red and blue lie 16 bits apart, and a weighted sum is at most 255 * 256 = 65280, so blue
    // cannot carry into red.
    const uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    // Alpha and green are shifted down for the same reason. Their results end up in the high bytes
    // where they belong, so a mask is enough and no shift back is needed.
    const uint32_t ag = (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

// out[i] = Lerp(a[i], b[i], f) for one weight f; four at a time where SSE2 is there (the same
// truncations: every channel sum stays below 2^16).
inline void LerpRow(uint32_t* __restrict out, const uint32_t* __restrict a,
                    const uint32_t* __restrict b, uint32_t f, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wf = _mm_set1_epi16(static_cast<short>(f));
    // Weights up to 256 fit a signed 16-bit lane, and the low half of each product is exact.
    const __m128i wg = _mm_set1_epi16(static_cast<short>(256 - f));
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wg),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wf)),
                           8);
        const __m128i hi =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wg),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wf)),
                           8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // The last pixels, or the full row without SSE2.
    for (; i < n; ++i) out[i] = Lerp(a[i], b[i], f);
}

#if defined(__SSE2__)
// The four texels at r0[0], r0[1], r1[0], r1[1], weighted as Lerp(Lerp(..., fx), Lerp(..., fx), fy)
// (the same truncations, so the same bytes as the scalar path).
inline uint32_t Bilinear(const uint32_t* r0, const uint32_t* r1, uint32_t fx, uint32_t fy) {
    // Reads two neighbouring texels from each row, so the caller must make sure that the texel to
    // the right and the row below exist.
    const __m128i zero = _mm_setzero_si128();
    // Interleaves the rows as r0[0], r1[0], r0[1], r1[1]: the low half then holds the left texels
    // of both rows and the high half the right ones, so one step blends both rows across.
    const __m128i q = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)));
    const __m128i left = _mm_unpacklo_epi8(q, zero), right = _mm_unpackhi_epi8(q, zero);
    const short gx = static_cast<short>(256 - fx), wx = static_cast<short>(fx);
    const __m128i h = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(gx)),
                                                   _mm_mullo_epi16(right, _mm_set1_epi16(wx))),
                                     8);
    const short gy = static_cast<short>(256 - fy), wy = static_cast<short>(fy);
    // The upper row is in the low four lanes and takes 256 - fy, the lower row in the high four
    // takes fy.
    const __m128i v = _mm_mullo_epi16(h, _mm_set_epi16(wy, wy, wy, wy, gy, gy, gy, gy));
    // Shifting by 8 bytes brings the lower row's lanes onto the upper row's, where they are added.
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#endif

// Converts to 16.16 fixed point: 1.5 becomes 98304. The clamp keeps the value inside int32_t,
// since the conversion would be undefined beyond it, and floor makes negative values round the
// same way as positive ones.
inline int32_t ToFixed(float v) {
    v = std::clamp(v * 65536.0f, -1.0e9f, 1.0e9f);
    return static_cast<int32_t>(std::floor(v));
}

// Orders by y, which grows downwards, and then by x, so vertices at different positions have one
// fixed order.
inline bool Above(const SDL_Vertex* p, const SDL_Vertex* q) {
    return p->position.y < q->position.y ||
           (p->position.y == q->position.y && p->position.x < q->position.x);
}

// x where the edge p -> q (p above q) crosses the row centre yc.
inline float EdgeX(const SDL_Vertex* p, const SDL_Vertex* q, float yc) {
    const float dy = q->position.y - p->position.y;
    // A flat edge has no crossing to compute; this also avoids dividing by zero.
    if (dy <= 0.0f) return p->position.x;
    return p->position.x + (yc - p->position.y) * (q->position.x - p->position.x) / dy;
}

// First pixel whose centre is at or right of (below) edge e.
inline int FirstCovered(float e) { return static_cast<int>(std::ceil(e - 0.5f)); }

}  // namespace

// Rows follow each other without padding, so the target is filled as one run. The clip plays no
// part.
void SoftwareRasterizer::Clear(PixelTarget target, uint32_t argb) {
    std::fill(target.pixels, target.pixels + static_cast<size_t>(target.width) * target.height,
              argb);
}

// Chooses the loop once per span. A null `cols` means that `colour` applies to the full span;
// otherwise `cols` holds one colour per pixel and `colour` is not used.
void SoftwareRasterizer::BlendSpan(uint32_t* dst, const uint32_t* src, const uint32_t* cols,
                                   uint32_t colour, int n, BlendMode blend) {
    switch (blend) {
        case BlendMode::Alpha:
            if (cols)
                BlendRow<BlendMode::Alpha, true>(dst, src, cols, colour, n);
            else
                BlendRow<BlendMode::Alpha, false>(dst, src, cols, colour, n);
            break;
        case BlendMode::Additive:
            if (cols)
                BlendRow<BlendMode::Additive, true>(dst, src, cols, colour, n);
            else
                BlendRow<BlendMode::Additive, false>(dst, src, cols, colour, n);
            break;
        case BlendMode::Opaque:
            if (cols)
                BlendRow<BlendMode::Opaque, true>(dst, src, cols, colour, n);
            else
                BlendRow<BlendMode::Opaque, false>(dst, src, cols, colour, n);
            break;
    }
}

void SoftwareRasterizer::DrawTriangles(PixelTarget target, const SDL_Rect& clip,
                                       const TexelSource* texture, BlendMode blend,
                                       const SDL_Vertex* v, int vertexCount, const int* indices,
                                       int indexCount) {
    // With fewer than three indices there is no triangle.
    if (vertexCount <= 0 || indexCount < 3) return;
    Bounds bounds{0, 0, 0, 0};
    if (texture) {
        // The box of the mesh's texture coordinates limits sampling, so that filtering at the edge
        // of a region does not pull in texels that lie next to it in a shared texture. One box
        // serves the whole mesh.
        float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
        for (int i = 0; i < vertexCount; ++i) {
            u0 = std::min(u0, v[i].tex_coord.x);
            u1 = std::max(u1, v[i].tex_coord.x);
            v0 = std::min(v0, v[i].tex_coord.y);
            v1 = std::max(v1, v[i].tex_coord.y);
        }
        const float tw = static_cast<float>(texture->width),
                    th = static_cast<float>(texture->height);
        // First texel of the region. The small offset keeps rounding from adding a texel: 15.9995
        // gives floor(16.0005) = 16.
        auto lo = [](float t, int size) {
            return std::clamp(static_cast<int>(std::floor(t + 1e-3f)), 0, size - 1);
        };
        // Last texel, inclusive: a right edge at 32 gives ceil(31.999) - 1 = 31.
        auto hi = [](float t, int size) {
            return std::clamp(static_cast<int>(std::ceil(t - 1e-3f)) - 1, 0, size - 1);
        };
        bounds = {lo(u0 * tw, texture->width), lo(v0 * th, texture->height),
                  hi(u1 * tw, texture->width), hi(v1 * th, texture->height)};
        // A region without width would end before it starts: at 16, lo gives 16 and hi gives 15.
        // Raising the end keeps one texel and a valid range for std::clamp.
        bounds.x1 = std::max(bounds.x1, bounds.x0);
        bounds.y1 = std::max(bounds.y1, bounds.y0);
    }
    // With one colour for the mesh, Triangle can skip the per-pixel colour row.
    bool uniform = true;
    for (int i = 1; i < vertexCount && uniform; ++i)
        uniform = v[i].color.r == v[0].color.r && v[i].color.g == v[0].color.g &&
                  v[i].color.b == v[0].color.b && v[i].color.a == v[0].color.a;
    // One or two leftover indices are ignored. The indices are used unchecked, so they must lie
    // within the vertices passed.
    for (int t = 0; t + 2 < indexCount; t += 3)
        Triangle(target, clip, texture, bounds, blend, &v[indices[t]], &v[indices[t + 1]],
                 &v[indices[t + 2]], uniform);
}

// Draws one triangle row by row: texels and, if needed, colours are interpolated from vertex a
// into row buffers, then blended in one call. `clip` must lie inside the target, as writes are
// limited by nothing else.
void SoftwareRasterizer::Triangle(PixelTarget target, const SDL_Rect& clip,
                                  const TexelSource* texture, const Bounds& bounds, BlendMode blend,
                                  const SDL_Vertex* a, const SDL_Vertex* b, const SDL_Vertex* c,
                                  bool uniformColour) {
    // Top to bottom, ties left to right: a shared edge is then walked the same way by both of
    // its triangles, so they agree on every pixel along it.
    if (Above(b, a)) std::swap(a, b);
    if (Above(c, b)) std::swap(b, c);
    if (Above(b, a)) std::swap(a, b);
    const float x0 = a->position.x, y0 = a->position.y;
    const float ex1 = b->position.x - x0, ey1 = b->position.y - y0;
    const float ex2 = c->position.x - x0, ey2 = c->position.y - y0;
    // Twice the signed area. It divides the plane equations below, so slivers and collapsed
    // triangles are dropped.
    const float det = ex1 * ey2 - ex2 * ey1;
    if (std::fabs(det) < 1e-6f) return;

    // Rows count by their centre, with the lower end excluded. An edge at y = 10.5 gives 10 both
    // as one triangle's end and as the next one's start, so row 10 is drawn once.
    const int rowBegin = std::max(clip.y, FirstCovered(y0));
    const int rowEnd = std::min(clip.y + clip.h, FirstCovered(c->position.y));
    if (rowBegin >= rowEnd) return;

    // Attribute planes: f(x, y) = f(a) + dx * (x - x0) + dy * (y - y0).
    struct Plane {
        float at, dx, dy;
    };
    // Solves for the two slopes that take the value from f0 at a to f1 at b and f2 at c. The edges
    // are shared by every attribute, so only the differences change.
    auto plane = [&](float f0, float f1, float f2) {
        const float d1 = f1 - f0, d2 = f2 - f0;
        return Plane{f0, (d1 * ey2 - d2 * ey1) / det, (d2 * ex1 - d1 * ex2) / det};
    };
    Plane pu{}, pv{};
    float tw = 0, th = 0;
    bool linear = false;
    if (texture) {
        tw = static_cast<float>(texture->width);
        th = static_cast<float>(texture->height);
        // Scaled to texels before the planes are made, so the slopes read as texels per pixel.
        pu = plane(a->tex_coord.x * tw, b->tex_coord.x * tw, c->tex_coord.x * tw);
        pv = plane(a->tex_coord.y * th, b->tex_coord.y * th, c->tex_coord.y * th);
        // Texels drawn at their own size (text, unscaled UI), perhaps mirrored or turned by a
        // quarter: one texel per pixel, kept sharp as a copy would be.
        auto unit = [](float d) { return std::fabs(std::fabs(d) - 1.0f) < 1e-4f; };
        auto none = [](float d) { return std::fabs(d) < 1e-4f; };
        // Either u follows x and v follows y, or they are exchanged by a quarter turn; in both
        // cases each slope is 1 or -1 and the others are 0.
        const bool exact = (unit(pu.dx) && none(pu.dy) && none(pv.dx) && unit(pv.dy)) ||
                           (none(pu.dx) && unit(pu.dy) && unit(pv.dx) && none(pv.dy));
        linear = texture->linear && !exact;
        if (linear) {  // bilinear samples around texel centres
            pu.at -= 0.5f;
            pv.at -= 0.5f;
        } else {
            // A sample landing on a texel edge goes to the texel after it, whatever the rounding.
            pu.at += 1.0f / 1024.0f;
            pv.at += 1.0f / 1024.0f;
        }
    }
    Plane pc[4]{};
    // The planes are in the order r, g, b, a, which the packing further down relies on.
    if (!uniformColour) {
        pc[0] = plane(a->color.r, b->color.r, c->color.r);
        pc[1] = plane(a->color.g, b->color.g, c->color.g);
        pc[2] = plane(a->color.b, b->color.b, c->color.b);
        pc[3] = plane(a->color.a, b->color.a, c->color.a);
    }
    const uint32_t colour = Pack(a->color);
    // Despite its name this is the x just past the clip's right side, not a size.
    const int width = clip.x + clip.w;

    for (int y = rowBegin; y < rowEnd; ++y) {
        const float yc = static_cast<float>(y) + 0.5f;
        // a to c spans the full height and bounds one side of each row; the other side is a to b
        // above b, and b to c from there on.
        float xl = EdgeX(a, c, yc);
        float xr = yc < b->position.y ? EdgeX(a, b, yc) : EdgeX(b, c, yc);
        // b may lie on either side of the long edge, so the crossings are put in order.
        if (xl > xr) std::swap(xl, xr);
        // The left pixel is included and the right one excluded, as with rows, so triangles
        // sharing an edge do not blend a pixel twice.
        const int xBegin = std::max(clip.x, FirstCovered(xl));
        const int xEnd = std::min(width, FirstCovered(xr));
        const int n = xEnd - xBegin;
        if (n <= 0) continue;
        const size_t count = static_cast<size_t>(n);
        // The distance from vertex a to the centre of the row's first pixel, which is where the
        // planes are evaluated.
        const float fx = static_cast<float>(xBegin) + 0.5f - x0, fy = yc - y0;

        const uint32_t* src;
        if (texture) {
            // The buffer grows to the widest row met so far and is not shrunk, so most rows need
            // no allocation.
            if (texels.size() < count) texels.resize(count);
            // Evaluated afresh for each row and then advanced by a fixed step, so rounding adds up
            // along one row only.
            int32_t u = ToFixed(pu.at + pu.dx * fx + pu.dy * fy);
            int32_t w = ToFixed(pv.at + pv.dx * fx + pv.dy * fy);
            const int32_t du = ToFixed(pu.dx), dw = ToFixed(pv.dx);
            const uint32_t* tex = texture->pixels;
            const int pitch = texture->width;
            if (linear) {
                for (int i = 0; i < n; ++i, u += du, w += dw) {
                    // The upper bits are the whole texel and the next eight the weight of its
                    // neighbour: 3.25 is stored as 212992, which gives texel 3 and weight 64 of
                    // 256.
                    const int tx = u >> 16, ty = w >> 16;
                    const uint32_t ffx = (static_cast<uint32_t>(u) >> 8) & 255;
                    const uint32_t ffy = (static_cast<uint32_t>(w) >> 8) & 255;
#if defined(__SSE2__)
                    // One unsigned comparison per axis covers both ends, because a negative
                    // difference wraps to a huge value. It is strict, so tx + 1 and ty + 1 are
                    // inside the region too, as Bilinear requires.
                    if (static_cast<unsigned>(tx - bounds.x0) <
                            static_cast<unsigned>(bounds.x1 - bounds.x0) &&
                        static_cast<unsigned>(ty - bounds.y0) <
                            static_cast<unsigned>(bounds.y1 - bounds.y0)) {
                        texels[static_cast<size_t>(i)] =
                            Bilinear(tex + ty * pitch + tx, tex + (ty + 1) * pitch + tx, ffx, ffy);
                        continue;
                    }
#endif
                    // At the region's border both neighbours are clamped, which repeats the edge
                    // texel.
                    const int xa = std::clamp(tx, bounds.x0, bounds.x1);
                    const int xb = std::clamp(tx + 1, bounds.x0, bounds.x1);
                    const uint32_t* r0 = tex + std::clamp(ty, bounds.y0, bounds.y1) * pitch;
                    const uint32_t* r1 = tex + std::clamp(ty + 1, bounds.y0, bounds.y1) * pitch;
                    texels[static_cast<size_t>(i)] =
                        Lerp(Lerp(r0[xa], r0[xb], ffx), Lerp(r1[xa], r1[xb], ffx), ffy);
                }
            } else {
                for (int i = 0; i < n; ++i, u += du, w += dw) {
                    // Without filtering the texel under the sample is taken, held inside the
                    // region.
                    const int tx = std::clamp(u >> 16, bounds.x0, bounds.x1);
                    const int ty = std::clamp(w >> 16, bounds.y0, bounds.y1);
                    texels[static_cast<size_t>(i)] = tex[ty * pitch + tx];
                }
            }
            src = texels.data();
        } else {
            // A missing texture is treated as white texels, so the colours pass through unchanged.
            // A buffer that is already long enough is still white, as it is filled with nothing
            // else.
            if (white.size() < count) white.assign(count, 0xFFFFFFFFu);
            src = white.data();
        }

        const uint32_t* cols = nullptr;
        if (!uniformColour) {
            if (colours.size() < count) colours.resize(count);
            int32_t ch[4], step[4];
            for (int k = 0; k < 4; ++k) {
                // 0x8000 is one half in 16.16, so the shift below rounds to nearest.
                ch[k] = ToFixed(pc[k].at + pc[k].dx * fx + pc[k].dy * fy) + 0x8000;
                step[k] = ToFixed(pc[k].dx);
            }
            for (int i = 0; i < n; ++i) {
                uint32_t packed = 0;
                for (int k = 0; k < 4; ++k) {
                    // Stepping can run slightly past the vertex colours, and an unclamped value
                    // would spill into a neighbouring channel.
                    const uint32_t value = static_cast<uint32_t>(std::clamp(ch[k] >> 16, 0, 255));
                    // Red, green and blue go to bits 16, 8 and 0, and alpha, the last, to 24.
                    packed |= value << (k == 3 ? 24 : 16 - 8 * k);
                    ch[k] += step[k];
                }
                colours[static_cast<size_t>(i)] = packed;
            }
            cols = colours.data();
        }
        BlendSpan(target.pixels + static_cast<size_t>(y) * target.width + xBegin, src, cols, colour,
                  n, blend);
    }
}

// Draws a texel rectangle scaled to `dst`. Horizontal sampling is worked out once into `columns`;
// rows are then resampled as needed and blended with a single colour.
void SoftwareRasterizer::DrawCopy(PixelTarget target, const SDL_Rect& clip,
                                  const TexelSource& texture, BlendMode blend, const SDL_Rect& src,
                                  const SDL_FRect& dst, bool flipH, bool flipV, SDL_Color color) {
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0.0f || dst.h <= 0.0f) return;
    // The covered pixels before clipping. They are kept apart from the clipped range because
    // sampling is measured from the rectangle's own start, so a clip does not shift the picture.
    const int ix0 = FirstCovered(dst.x), ix1 = FirstCovered(dst.x + dst.w);
    const int iy0 = FirstCovered(dst.y), iy1 = FirstCovered(dst.y + dst.h);
    const int cx0 = std::max(ix0, clip.x), cx1 = std::min(ix1, clip.x + clip.w);
    const int cy0 = std::max(iy0, clip.y), cy1 = std::min(iy1, clip.y + clip.h);
    if (cx0 >= cx1 || cy0 >= cy1) return;
    const int n = cx1 - cx0;
    const size_t count = static_cast<size_t>(n);
    // Compares covered pixels with texels, not dst.w: at x = 10.3 with a width of 16, pixels 10 to
    // 25 are covered, so the copy is one to one and stays sharp at a fractional position.
    const bool exactX = ix1 - ix0 == src.w, exactY = iy1 - iy0 == src.h;
    const bool linear = texture.linear;

    // Where pixel p (relative to the rectangle's first pixel, or the float edge when stretched)
    // samples, along one axis.
    struct Sample {
        // The two texels to mix, and the weight of the second out of 256.
        int i0, i1;
        uint32_t f;
    };
    auto axis = [linear](int p, int first, bool exact, bool flip, float edge, float size, int s0,
                         int sn) {
        if (exact) {
            const int k = p - first;
            // Mirrored, the first pixel takes the last texel: with s0 = 16 and sn = 8 it is 23.
            const int i = flip ? s0 + sn - 1 - k : s0 + k;
            return Sample{i, i, 0};
        }
        // Maps the pixel's centre into the source. Eight texels over 16 pixels from edge 0 give
        // 0.5 * 8 / 16 = 0.25 for pixel 0.
        float t = (static_cast<float>(p) + 0.5f - edge) * static_cast<float>(sn) / size;
        if (flip) t = static_cast<float>(sn) - t;
        const int last = s0 + sn - 1;
        if (!linear) {
            const int i = std::clamp(s0 + static_cast<int>(std::floor(t)), s0, last);
            return Sample{i, i, 0};
        }
        // Texel centres lie at halves, so the position is moved before it is split. The 0.25 above
        // becomes -0.25: index s0 - 1 with weight 192, and the clamp below turns both texels into
        // s0.
        t -= 0.5f;
        const float fl = std::floor(t);
        const int i = s0 + static_cast<int>(fl);
        const uint32_t f = std::min(256u, static_cast<uint32_t>((t - fl) * 256.0f + 0.5f));
        return Sample{std::clamp(i, s0, last), std::clamp(i + 1, s0, last), f};
    };

    if (columns.size() < count) columns.resize(count);
    // True when the pixels of a row match consecutive texels, so a row can be used without
    // resampling.
    bool straight = exactX && !flipH;
    for (int x = cx0; x < cx1; ++x) {
        const Sample s = axis(x, ix0, exactX, flipH, dst.x, dst.w, src.x, src.w);
        columns[static_cast<size_t>(x - cx0)] = {s.i0, s.i1, s.f};
    }
    if (texels.size() < count) texels.resize(count);
    const uint32_t colour = Pack(color);
    const int pitch = texture.width;
    // Source rows resampled to the pixel columns, kept while the next rows still need them.
    if (upper.size() < count) upper.resize(count);
    if (lower.size() < count) lower.resize(count);
    // No source row is -1, so the first comparison always leads to a resample.
    int upperRow = -1, lowerRow = -1;
    // Blends one source row horizontally to the clipped pixel columns, with the vertical blend
    // left for later.
    auto resample = [&](int index, std::vector<uint32_t>& out) {
        const uint32_t* r = texture.pixels + static_cast<size_t>(index) * pitch;
        size_t i = 0;
#if defined(__SSE2__)
        // A weight of 0 gives the first texel exactly, so every column may blend.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4) {
            // Texels are fetched one by one, since the columns may point anywhere in the row; only
            // the arithmetic is done in groups.
            const Column* c = &columns[i];
            const __m128i va =
                _mm_set_epi32(static_cast<int>(r[c[3].i0]), static_cast<int>(r[c[2].i0]),
                              static_cast<int>(r[c[1].i0]), static_cast<int>(r[c[0].i0]));
            const __m128i vb =
                _mm_set_epi32(static_cast<int>(r[c[3].i1]), static_cast<int>(r[c[2].i1]),
                              static_cast<int>(r[c[1].i1]), static_cast<int>(r[c[0].i1]));
            auto w = [](uint32_t f0, uint32_t f1) {
                const short a = static_cast<short>(f0), b = static_cast<short>(f1);
                // Each weight is repeated over the four channels of its pixel, the first pixel in
                // the low lanes.
                return _mm_set_epi16(b, b, b, b, a, a, a, a);
            };
            const __m128i fLo = w(c[0].f, c[1].f), fHi = w(c[2].f, c[3].f);
            const __m128i k256 = _mm_set1_epi16(256);
            const __m128i lo = _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), _mm_sub_epi16(k256, fLo)),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), fLo)),
                8);
            const __m128i hi = _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), _mm_sub_epi16(k256, fHi)),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), fHi)),
                8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + i), _mm_packus_epi16(lo, hi));
        }
#endif
        for (; i < count; ++i) {
            const Column& c = columns[i];
            out[i] = c.f ? Lerp(r[c.i0], r[c.i1], c.f) : r[c.i0];
        }
    };
    for (int y = cy0; y < cy1; ++y) {
        const Sample row = axis(y, iy0, exactY, flipV, dst.y, dst.h, src.y, src.h);
        const uint32_t* line;
        if (straight && row.f == 0) {
            // Reads directly from the texture, starting at the texel of the first column left by
            // the clip.
            line = texture.pixels + static_cast<size_t>(row.i0) * pitch + columns[0].i0;
        } else {
            // The upper row is settled first, since it may be the one still held in `lower`. Going
            // from rows 4 and 5 to 5 and 6, the swap keeps row 5 and leaves only row 6 to
            // resample; when enlarging, several pixel rows often reuse the same pair.
            if (row.i0 != upperRow) {
                if (row.i0 == lowerRow) {
                    upper.swap(lower);
                    std::swap(upperRow, lowerRow);
                } else {
                    resample(row.i0, upper);
                    upperRow = row.i0;
                }
            }
            // With no weight on the second row it is not fetched at all.
            if (row.f == 0) {
                line = upper.data();
            } else {
                if (row.i1 != lowerRow) {
                    resample(row.i1, lower);
                    lowerRow = row.i1;
                }
                LerpRow(texels.data(), upper.data(), lower.data(), row.f, count);
                line = texels.data();
            }
        }
        // A copy has one colour throughout, so no colour row is passed.
        BlendSpan(target.pixels + static_cast<size_t>(y) * target.width + cx0, line, nullptr,
                  colour, n, blend);
    }
}

}  // namespace engine
