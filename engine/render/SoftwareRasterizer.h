#pragma once
// The software renderer's own rasterizer. SDL's software blitters are slow as soon as colour or
// alpha modulation is applied (the common case: characters are tinted and faded), so on the
// software renderer the scene renderer draws with this instead, into pixel buffers it owns, and
// uploads each finished target once.
//
// Pixels are ARGB8888 words (a << 24 | r << 16 | g << 8 | b), rows packed top to bottom.
// Blending follows SDL's integer formulas (straight alpha, colour = texel * modulation / 255):
//   Alpha     dst.rgb = src.rgb * a + dst.rgb * (1 - a), dst.a = a + dst.a * (1 - a)
//   Additive  dst.rgb = min(1, dst.rgb + src.rgb * a), dst.a unchanged
//   Opaque    dst = src
// Coverage: a pixel is drawn when its centre lies inside, left and top edges included, right and
// bottom ones not, so triangles sharing an edge draw each pixel exactly once.
// Sampling: nearest or bilinear (the texture's filter), clamped to the texel rectangle the
// item's texture coordinates span, so sprite-sheet neighbours never bleed in. An axis-aligned
// copy drawn at its texels' own size maps texel to pixel (no filtering).
// Everything is integer or float arithmetic in a fixed order: frames are byte-identical.
#include <cstdint>
#include <vector>

#include <SDL_rect.h>
#include <SDL_render.h>

#include "engine/render/RenderQueue.h"

namespace engine {

// A buffer to draw into.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
};

// A texture to sample.
struct TexelSource {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    bool linear = true;
};

class SoftwareRasterizer {
public:
    static uint32_t Pack(SDL_Color c) {
        return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    }

    // Sets every pixel (no blending), as SDL_RenderClear does.
    static void Clear(PixelTarget target, uint32_t argb);

    // Triangles given by index triples into `vertices` (positions in target pixels). A null
    // texture draws the vertex colours alone. `clip` must lie inside the target.
    void DrawTriangles(PixelTarget target, const SDL_Rect& clip, const TexelSource* texture,
                       BlendMode blend, const SDL_Vertex* vertices, int vertexCount,
                       const int* indices, int indexCount);

    // The texel rectangle `src` stretched over `dst` (target pixels), mirrored as asked,
    // modulated by one colour.
    void DrawCopy(PixelTarget target, const SDL_Rect& clip, const TexelSource& texture,
                  BlendMode blend, const SDL_Rect& src, const SDL_FRect& dst, bool flipH,
                  bool flipV, SDL_Color color);

private:
    struct Bounds {
        int x0, y0, x1, y1;  // inclusive texel rectangle that sampling stays in
    };
    void Triangle(PixelTarget target, const SDL_Rect& clip, const TexelSource* texture,
                  const Bounds& bounds, BlendMode blend, const SDL_Vertex* a, const SDL_Vertex* b,
                  const SDL_Vertex* c, bool uniformColour);
    void BlendSpan(uint32_t* dst, const uint32_t* src, const uint32_t* colours, uint32_t colour,
                   int n, BlendMode blend);

    std::vector<uint32_t> texels;   // scratch: one row of sampled texels
    std::vector<uint32_t> colours;  // scratch: one row of interpolated vertex colours
    std::vector<uint32_t> white;    // texels of untextured items
    struct Column {
        int i0, i1;
        uint32_t f;  // weight of i1, 0..256
    };
    std::vector<Column> columns;    // scratch: source columns of a stretched copy
    std::vector<uint32_t> upper, lower;  // scratch: two source rows resampled to those columns
};

}  // namespace engine
