#pragma once
// Text in a rectangle: one font size and colour, optionally rich text (RichText.h) mixing bold,
// italic, underline, colours, sizes and links. Lines wrap at spaces to the rect's width (a word
// longer than a line stays whole) and break at "\n"; the block is aligned inside the rect.
// With `ellipsis` the text keeps to its first line and, when wider than the rect, is cut at a
// character boundary and ends in "…" (names in fixed-size rows).
//
// Glyphs come from the TextRenderer (white, tinted per vertex), so the Outline effect and canvas
// groups work on text as on images. Sizes are canvas units: a font size of 24 draws 24-pixel
// glyphs at scale factor 1.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderQueue.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

template <class C>
class Fields;

class Label : public Graphic {
public:
    std::string text;
    bool richText = true;
    float fontSize = 24.0f;
    bool bold = false;
    bool italic = false;
    std::string font;  // empty: the default font
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;          // false: lines run past the rect
    bool ellipsis = false;     // one line, cut to the rect's width with "…"
    float lineSpacing = 1.0f;  // multiple of the font's line skip

    // One piece of laid-out text: a single style on a single line.
    struct Fragment {
        std::string text;
        TextStyle style;
        Color color;  // before the label's tint and groups
        std::string link;
        Rect rect;  // local space, y up
        int line = 0;
    };
    struct Layout {
        std::vector<Fragment> fragments;
        int lineCount = 0;
        Vec2 size;  // of the text block
    };

    void SetText(std::string value) { text = std::move(value); }
    // Laid out for the current rect (cached until an input changes).
    const Layout& layout();
    // The link under a screen point (pixels, y up), or nothing.
    std::optional<std::string> LinkAt(Vec2 screenPoint);
    // Every distinct link id, in order of appearance.
    std::vector<std::string> Links();

    // Unwrapped width; height of the text wrapped at the current width.
    Vec2 PreferredSize() const override;

    static void Describe(Fields<Label>& f);

protected:
    void PopulateMesh(UiMesh& mesh) override;

private:
    Layout Build(float width, bool wrapLines, bool cutToWidth) const;
    struct Key {
        std::string text, font;
        bool richText, bold, italic, wrap, ellipsis;
        float fontSize, lineSpacing;
        TextAnchor alignment;
        Rect rect;
        Color color;
        bool operator==(const Key&) const = default;
    };
    Key CurrentKey() const;
    std::optional<Key> cachedKey;
    mutable std::optional<Key> preferredKey;
    mutable Vec2 preferred;
    Layout cached;
    // Rendered runs of the cached layout, one per fragment (empty texture for blank ones); they
    // also keep the textures alive until drawn.
    std::vector<TextRun> runs;
    bool runsValid = false;
};

}  // namespace engine
