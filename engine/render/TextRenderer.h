#pragma once
// Styled runs of text drawn with SDL2_ttf into textures, for labels and rich text.
//
// A run is one line of one style (size, bold, italic, underline, strikethrough, font). Its
// glyphs are rendered once, white on transparent, into a texture kept in a cache keyed by
// text + font + size + style; colour is applied when drawing (vertex colour multiplies the white
// glyphs), so recolouring a label costs nothing. The cache keeps the MAX_CACHED_RUNS most
// recently used runs; of those that no caller holds any more, only the most recent ones up to
// MAX_SPARE_PIXELS in all.
//
// Fonts: "fonts/DejaVuSans.ttf" (regular) and "fonts/DejaVuSans-Bold.ttf" (bold) from the content
// roots, else the system's DejaVu; italic is slanted by SDL_ttf. A style's `font` may name another
// file (a path, or relative to the content roots).
//
// Sizes are pixels (the font's em size). Layout (wrapping, alignment, mixing styles on a line)
// belongs to the label: it measures runs with Measure and places them with the font's ascent,
// so runs of different sizes share one baseline.
// Main thread only. Measure and FontMetricsOf work without a Display; Render needs one.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Texture;

struct TextStyle {
    int size = 24;  // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::string font;  // empty: DejaVu Sans (bold: DejaVu Sans Bold)
    bool operator==(const TextStyle&) const = default;
};

struct FontMetrics {
    int ascent = 0;    // pixels above the baseline
    int descent = 0;   // pixels below the baseline (positive)
    int height = 0;    // the font height (ascent + descent, give or take rounding)
    int lineSkip = 0;  // recommended distance between baselines
};

struct TextRun {
    std::shared_ptr<Texture> texture;  // white glyphs; null for an empty text
    int width = 0;                     // pixels: the run's advance
    int height = 0;                    // pixels: the font's height
    FontMetrics font;
};

class TextRenderer {
public:
    static constexpr size_t MAX_CACHED_RUNS = 512;
    static constexpr size_t MAX_SPARE_PIXELS = size_t{1} << 16;

    // Width and height in pixels of a UTF-8 run. Throws std::runtime_error when the font cannot
    // be opened.
    static Vec2 Measure(const std::string& utf8, const TextStyle& style);
    static FontMetrics FontMetricsOf(const TextStyle& style);

    // The run's texture and metrics, from the cache or rendered now. Throws std::runtime_error
    // when the font cannot be opened or there is no renderer. Invalid UTF-8 draws the
    // replacement glyph rather than failing.
    static TextRun Render(const std::string& utf8, const TextStyle& style);

    // Renders and submits the run with its top-left at `topLeft` (pixels for Screen items,
    // world units for World items; `unitsPerPixel` scales the run into world units, 1 for
    // Screen items). Returns the run.
    static TextRun Draw(RenderQueue& queue, const DrawDesc& desc, const std::string& utf8,
                        const TextStyle& style, Color color, Vec3 topLeft,
                        float unitsPerPixel = 1.0f);

    static size_t CacheSize();
    static void ClearCache();
    // The font file a style uses (resolved path).
    static std::string FontPath(const TextStyle& style);
};

}  // namespace engine
