/*
 * Turns a label's text into positioned, single-style fragments and then into textured quads. Build
 * splits the runs into pieces, wraps or cuts them into lines, aligns the block and merges
 * neighbouring pieces again. layout() keeps the result until CurrentKey differs, and LinkAt, Links
 * and PopulateMesh all work from it. PopulateMesh holds one rendered run per fragment, matched by
 * index, so both lists must be renewed together. PreferredSize calls Build on its own and has a
 * separate cache. Local space is y up, so lines are placed from the top with falling y.
 */
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextAnchorNames.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// The smallest unit of line breaking. The run index also selects the entry in Build's styles and
// colors, so a piece never spans two runs. A newline piece has no text.
struct Piece {
    std::string text;
    size_t run = 0;
    bool space = false;
    bool newline = false;
};

// Splits runs into words, runs of spaces and line breaks.
std::vector<Piece> Split(const std::vector<RichTextRun>& runs) {
    // For example, one run "a  b\nc" gives "a", two spaces as one piece, "b", a newline and "c".
    std::vector<Piece> out;
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                out.push_back({"", r, false, true});
                ++i;
                continue;
            }
            const bool sp = s[i] == ' ';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && (s[j] == ' ') == sp) ++j;
            out.push_back({s.substr(i, j - i), r, sp, false});
            i = j;
        }
    }
    return out;
}

// Measuring goes to the font every time; labels measure the same words again and again
// (layout runs measure, then place), so results are kept. Bounded: cleared when it grows large.
std::string StyleKey(const TextStyle& s) {
    // The closing control character separates the font name from the text that MeasureWidth
    // appends; without it font "A" with text "bc" and font "Ab" with text "c" would share a key.
    return std::to_string(s.size) + (s.bold ? "b" : "-") + (s.italic ? "i" : "-") +
           (s.underline ? "u" : "-") + (s.strikethrough ? "s" : "-") + s.font + '\x1f';
}

// The cache is shared by all labels and has no lock, so calls must not overlap on several threads.
// When measuring throws, nothing is stored and the next call tries again.
float MeasureWidth(const std::string& text, const TextStyle& style) {
    static std::unordered_map<std::string, float> cache;
    std::string key = StyleKey(style) + text;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() > 8192) cache.clear();
    const float w = TextRenderer::Measure(text, style).x;
    cache.emplace(std::move(key), w);
    return w;
}

// How far the pen moves over a piece. SDL_ttf slants italics without moving the pen, but the size
// it reports includes the slant's overhang; laying pieces out by that size opened a gap after
// every italic span ("italic ,").
float AdvanceWidth(const std::string& text, const TextStyle& style) {
    if (!style.italic) return MeasureWidth(text, style);
    TextStyle upright = style;
    upright.italic = false;
    return MeasureWidth(text, upright);
}

// Returned by value, so clearing the cache later cannot invalidate what a caller holds.
FontMetrics Metrics(const TextStyle& style) {
    static std::unordered_map<std::string, FontMetrics> cache;
    std::string key = StyleKey(style);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() > 256) cache.clear();
    const FontMetrics m = TextRenderer::FontMetricsOf(style);
    cache.emplace(std::move(key), m);
    return m;
}

}  // namespace

// Whatever Build reads from the label has to be listed here, or a change to it would leave a stale
// layout. The values must follow the order of Key's fields.
Label::Key Label::CurrentKey() const {
    return {text,
            font,
            richText,
            bold,
            italic,
            wrap,
            ellipsis,
            fontSize,
            lineSpacing,
            alignment,
            rectTransform()->rect(),
            color};
}

// The width given here only controls wrapping and cutting; alignment uses the element's real rect.
// PreferredSize can therefore try other widths and read nothing but the size.
Label::Layout Label::Build(float width, bool wrapLines, bool cutToWidth) const {
    std::vector<RichTextRun> runs;
    if (richText)
        runs = RichText::Parse(text);
    else if (!text.empty())
        runs.push_back({text, {}});

    // Both lists run parallel to runs, one entry for each.
    std::vector<TextStyle> styles;
    std::vector<Color> colors;
    for (const auto& r : runs) {
        TextStyle s;
        // Rounded to whole units and held at 1 or more, so a size of 0.4 becomes 1 and not 0.
        s.size = std::max(1, static_cast<int>(std::lround(r.style.size.value_or(fontSize))));
        s.bold = bold || r.style.bold;
        s.italic = italic || r.style.italic;
        s.underline = r.style.underline;
        s.font = font;
        styles.push_back(s);
        // A run's colour replaces the label's, but the alphas multiply: 0.5 in the run and 0.5 on
        // the label give 0.25, so fading the label fades coloured spans too.
        colors.push_back(r.style.color ? r.style.color->WithAlpha(r.style.color->a * color.a)
                                       : color);
    }

    struct Placed {
        Piece piece;
        float x = 0.0f, w = 0.0f;  // w: the advance
        float ink = 0.0f;          // drawn width (an italic's overhang included)
    };
    // Starts with one line so that back() is valid; an empty text therefore still counts as one
    // line and has a height.
    std::vector<std::vector<Placed>> lines(1);
    float x = 0.0f;
    for (const Piece& p : Split(runs)) {
        if (p.newline) {
            lines.emplace_back();
            x = 0.0f;
            continue;
        }
        const float w = AdvanceWidth(p.text, styles[p.run]);
        const float ink = styles[p.run].italic ? MeasureWidth(p.text, styles[p.run]) : w;
        // With width 100, a word of 40 at x = 70 would end at 110 and moves down. The 0.01 absorbs
        // rounding, so text as wide as its rect stays on the line. An overlong word on an empty
        // line is placed whole, as breaking again would gain nothing.
        if (wrapLines && !p.space && !lines.back().empty() && x + w > width + 0.01f) {
            // Spaces that ended the line do not count.
            while (!lines.back().empty() && lines.back().back().piece.space)
                lines.back().pop_back();
            lines.emplace_back();
            x = 0.0f;
        }
        // While wrapping, spaces that follow a line break are dropped. The first line keeps its
        // leading spaces.
        if (p.space && lines.back().empty() && lines.size() > 1 && wrapLines) continue;
        lines.back().push_back({p, x, w, ink});
        x += w;
    }

    if (cutToWidth) {
        // Noted before the other lines are discarded: text that continued on a second line gets
        // the "…" even when its first line fits.
        const bool more = lines.size() > 1;
        lines.resize(1);
        auto& line = lines.front();
        auto inkEnd = [&] {
            return line.empty() ? 0.0f : line.back().x + std::max(line.back().w, line.back().ink);
        };
        if (more || inkEnd() > width + 0.01f) {
            static const std::string kEllipsis = "\xE2\x80\xA6";
            // Drop characters from the end, measuring the last piece with the "…" it ends in as
            // it will be drawn, until the line fits; spaces before the "…" go too.
            while (!line.empty()) {
                // Each pass either fits the "…" and stops or makes the line shorter, so the loop
                // ends. With every character and the "…" 10 wide and a width of 35, "hello" tries
                // 60, 50 and 40, then settles on "he…" at 30.
                Placed& last = line.back();
                const TextStyle& st = styles[last.piece.run];
                if (!last.piece.space) {
                    std::string t = last.piece.text + kEllipsis;
                    const float w = AdvanceWidth(t, st);
                    const float ink = st.italic ? MeasureWidth(t, st) : w;
                    if (last.x + std::max(w, ink) <= width + 0.01f) {
                        last.piece.text = std::move(t);
                        last.w = w;
                        last.ink = ink;
                        break;
                    }
                }
                // A run of spaces goes as a whole; a word loses its last whole character, and
                // disappears once its first one is reached.
                const size_t cut =
                    last.piece.space ? 0 : utf8::Previous(last.piece.text, last.piece.text.size());
                if (cut == 0)
                    line.pop_back();
                else
                    last.piece.text.resize(cut);
            }
            if (line.empty() && !runs.empty()) {
                // Not even one character fits: the "…" alone.
                const TextStyle& st = styles.front();
                const float w = AdvanceWidth(kEllipsis, st);
                line.push_back({Piece{kEllipsis, 0, false, false}, 0.0f, w,
                                st.italic ? MeasureWidth(kEllipsis, st) : w});
            }
        }
    }

    Layout out;
    out.lineCount = static_cast<int>(lines.size());
    // The label's own style sets the least ascent and skip for each line, so blank lines keep
    // their height and smaller rich text does not pull lines together.
    const FontMetrics base = Metrics(TextStyle{std::max(1, static_cast<int>(std::lround(fontSize))),
                                               bold, italic, false, false, font});
    struct LineInfo {
        float width = 0, ascent = 0, skip = 0;
    };
    std::vector<LineInfo> info;
    float total = 0.0f;
    for (const auto& line : lines) {
        LineInfo li;
        li.ascent = static_cast<float>(base.ascent);
        li.skip = static_cast<float>(base.lineSkip);
        for (const Placed& p : line) {
            const FontMetrics m = Metrics(styles[p.piece.run]);
            li.ascent = std::max(li.ascent, static_cast<float>(m.ascent));
            li.skip = std::max(li.skip, static_cast<float>(m.lineSkip));
            // Pieces are stored left to right, so the last assignment leaves the end of the line,
            // overhang included.
            li.width = p.x + std::max(p.w, p.ink);
        }
        // Scaled after the tallest run is known: two lines with a skip of 30 and a spacing of 1.5
        // make a block 90 high.
        li.skip *= lineSpacing;
        total += li.skip;
        info.push_back(li);
    }
    float blockWidth = 0.0f;
    for (const auto& li : info) blockWidth = std::max(blockWidth, li.width);
    out.size = {blockWidth, total};

    const Rect r = rectTransform()->rect();
    // The fraction is the share of free height left above the block: height 100, total 40 and 0.5
    // start it 30 below the top edge. A block taller than the rect gives a negative share and
    // sticks out at the top.
    float top = r.yMax() - (r.height - total) * VerticalFraction(alignment);
    for (size_t l = 0; l < lines.size(); ++l) {
        const float left = r.x + (r.width - info[l].width) * HorizontalFraction(alignment);
        // Merge neighbours of one run into one fragment (one texture).
        for (size_t i = 0; i < lines[l].size();) {
            size_t j = i;
            std::string merged;
            while (j < lines[l].size() && lines[l][j].piece.run == lines[l][i].piece.run)
                merged += lines[l][j++].piece.text;
            const size_t run = lines[l][i].piece.run;
            const FontMetrics m = Metrics(styles[run]);
            Fragment f;
            f.text = merged;
            f.style = styles[run];
            f.color = colors[run];
            f.link = runs[run].style.link;
            f.line = static_cast<int>(l);
            // From the start of the first piece to the end of the last by advance, so overhang
            // does not widen the fragment.
            const float w = lines[l][j - 1].x + lines[l][j - 1].w - lines[l][i].x;
            // Lines up the baselines: in a line with ascent 30, a fragment with ascent 20 starts
            // 10 lower. The rect's y is its bottom edge, hence the subtraction of the height
            // below.
            const float fragTop = top - (info[l].ascent - static_cast<float>(m.ascent));
            f.rect = {left + lines[l][i].x, fragTop - static_cast<float>(m.height), w,
                      static_cast<float>(m.height)};
            out.fragments.push_back(std::move(f));
            i = j;
        }
        top -= info[l].skip;
    }
    return out;
}

const Label::Layout& Label::layout() {
    Key k = CurrentKey();
    if (!cachedKey || !(*cachedKey == k)) {
        try {
            // Ellipsis takes precedence over wrap, as it keeps a single line.
            cached = Build(k.rect.width, wrap && !ellipsis, ellipsis);
        } catch (const std::exception& e) {
            Log::Error(std::string("Label: ") + e.what());
            cached = {};
        }
        // Stored after a failure too, so the same input is not rebuilt and logged again on each
        // call.
        cachedKey = std::move(k);
        // The rendered runs match the old fragments by index and must not be drawn with the new
        // ones.
        runsValid = false;
    }
    return cached;
}

Vec2 Label::PreferredSize() const {
    Key k = CurrentKey();
    k.rect.x = k.rect.y = k.rect.height = 0.0f;  // only the width changes the result
    k.color = {};
    if (preferredKey && *preferredKey == k) return preferred;
    try {
        // Neither wrapping nor cutting, so the width of 0 is ignored and the natural width comes
        // back.
        const float w = Build(0.0f, false, false).size.x;
        const float width = k.rect.width;
        const bool wraps = wrap && !ellipsis && width > 0.0f;
        // The height needs a second pass at the width the element has now. While that width is
        // still 0 the text is measured unwrapped.
        const float h = Build(wraps ? width : w, wraps, ellipsis && width > 0.0f).size.y;
        // Rounded up so that a rect of this size holds the text: 99.3 rounded down to 99 would
        // force a wrap.
        preferred = {std::ceil(w), std::ceil(h)};
    } catch (const std::exception&) {
        preferred = {};
    }
    preferredKey = std::move(k);
    return preferred;
}

std::optional<std::string> Label::LinkAt(Vec2 screenPoint) {
    const Vec2 p = rectTransform()->WorldToLocal(screenPoint);
    // Left and bottom edges belong to a fragment, right and top do not, so a point on a shared
    // border hits one of two neighbours.
    for (const Fragment& f : layout().fragments)
        if (!f.link.empty() && p.x >= f.rect.x && p.x < f.rect.xMax() && p.y >= f.rect.y &&
            p.y < f.rect.yMax())
            return f.link;
    return std::nullopt;
}

std::vector<std::string> Label::Links() {
    std::vector<std::string> out;
    // A link that wraps or changes style covers several fragments, so ids already listed are
    // skipped.
    for (const Fragment& f : layout().fragments)
        if (!f.link.empty() && std::find(out.begin(), out.end(), f.link) == out.end())
            out.push_back(f.link);
    return out;
}

void Label::PopulateMesh(UiMesh& mesh) {
    const Layout& lay = layout();
    // Textures can be unloaded while the layout stays valid; then the fragments are rendered again
    // without a new layout.
    if (runsValid)
        for (const TextRun& r : runs)
            if (r.texture && !r.texture->isLoaded()) runsValid = false;  // the display closed
    if (!runsValid) {
        runs.clear();
        try {
            // Blank fragments still get an empty entry, because the drawing loop pairs runs and
            // fragments by index.
            for (const Fragment& f : lay.fragments)
                runs.push_back(f.text.find_first_not_of(' ') == std::string::npos
                                   ? TextRun{}
                                   : TextRenderer::Render(f.text, f.style));
        } catch (const std::exception&) {
            // Drops a partly filled list. runsValid stays false, so the next call tries again.
            runs.clear();
            return;  // no renderer (measuring only) or no font: nothing to draw
        }
        runsValid = true;
    }
    for (size_t i = 0; i < lay.fragments.size() && i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (!run.texture) continue;
        const Fragment& f = lay.fragments[i];
        // The texture may be a little wider than the measured advance (italics overhang).
        Rect r = f.rect;
        r.width = static_cast<float>(run.texture->width());
        // Keeps the top edge and lets the size difference go downwards. This has to come before
        // the height is changed, since yMax depends on it.
        r.y = r.yMax() - static_cast<float>(run.texture->height());
        r.height = static_cast<float>(run.texture->height());
        mesh.AddQuad(run.texture.get(), r, {0, 0, 1, 1}, f.color);
    }
}

ENGINE_REGISTER_COMPONENT(Label);

void Label::Describe(Fields<Label>& f) {
    f.Include<Graphic>()
        .Field("text", &Label::text)
        .Field("richText", &Label::richText)
        .Field("fontSize", &Label::fontSize)
        .Field("bold", &Label::bold)
        .Field("italic", &Label::italic)
        .Field("font", &Label::font)
        .Field("alignment", &Label::alignment, TextAnchorNames())
        .Field("wrap", &Label::wrap)
        .Field("ellipsis", &Label::ellipsis)
        .Field("lineSpacing", &Label::lineSpacing);
}

}  // namespace engine
