// Text runs: metrics, styles, the run cache, and text drawn where its box is.
#include <vector>

#include "RenderFixture.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/TextRenderer.h"

namespace rendertest {

using engine::TextRenderer;
using engine::TextStyle;

TEST(TextMetrics, WiderForLongerBolderAndBiggerText) {
    TextStyle plain;
    plain.size = 20;
    const float w = TextRenderer::Measure("Hello", plain).x;
    EXPECT_GT(w, 30);
    EXPECT_GT(TextRenderer::Measure("Hello world", plain).x, w);
    TextStyle bold = plain;
    bold.bold = true;
    EXPECT_GT(TextRenderer::Measure("Hello", bold).x, w);
    TextStyle big = plain;
    big.size = 40;
    // Going from size 20 to 40 should double the width. The tolerance leaves room for glyph widths
    // that round differently at each size: with w = 50 the result may lie between 92.5 and 107.5.
    EXPECT_NEAR(TextRenderer::Measure("Hello", big).x, 2 * w, 0.15 * w);
    const engine::FontMetrics m = TextRenderer::FontMetricsOf(plain);
    EXPECT_GT(m.ascent, 10);
    EXPECT_GT(m.descent, 0);
    EXPECT_NEAR(m.height, m.ascent + m.descent, 1);  // SDL_ttf rounds each on its own
    EXPECT_EQ(TextRenderer::Measure("", plain).x, 0);
}

TEST(TextMetrics, BundledFontsAreUsedAndAMissingFontFailsClearly) {
    EXPECT_NE(TextRenderer::FontPath({}).find("fonts/DejaVuSans.ttf"), std::string::npos);
    TextStyle bold;
    bold.bold = true;
    EXPECT_NE(TextRenderer::FontPath(bold).find("DejaVuSans-Bold.ttf"), std::string::npos);
    TextStyle missing;
    missing.font = "/no/such/font.ttf";
    try {
        TextRenderer::Measure("x", missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/font.ttf"), std::string::npos);
    }
}

TEST_F(RenderFixture, TextRunsAreCachedByTextAndStyleNotColour) {
    // The cache is shared between callers and the count of 2 below is absolute, so runs left by
    // other tests have to go first.
    TextRenderer::ClearCache();
    TextStyle s;
    const auto a = TextRenderer::Render("cached", s);
    const auto b = TextRenderer::Render("cached", s);
    EXPECT_EQ(a.texture, b.texture);
    TextStyle u = s;
    u.underline = true;
    const auto c = TextRenderer::Render("cached", u);
    // Underlining changes the picture, so it has to be part of the key. As a and b share one
    // entry, the three calls leave two.
    EXPECT_NE(c.texture, a.texture);
    EXPECT_EQ(TextRenderer::CacheSize(), 2u);
    EXPECT_EQ(a.width, static_cast<int>(TextRenderer::Measure("cached", s).x));
    // Held runs are kept up to the count; runs nobody holds only up to the pixel budget, newest
    // first (a label showing them again gets the same picture).
    std::vector<engine::TextRun> held;
    // Together with a and c this holds MAX_CACHED_RUNS + 12 different runs, so the count limit
    // must push some out of the cache although they are still held.
    for (size_t i = 0; i < TextRenderer::MAX_CACHED_RUNS + 10; ++i)
        held.push_back(TextRenderer::Render("run " + std::to_string(i), s));
    EXPECT_EQ(TextRenderer::CacheSize(), TextRenderer::MAX_CACHED_RUNS);
    const auto last = held.back().texture;
    held.clear();
    // The size is read after one more Render, which gives the cache a chance to trim the runs that
    // held has let go.
    TextRenderer::Render("one more", s);
    EXPECT_LT(TextRenderer::CacheSize(), TextRenderer::MAX_CACHED_RUNS / 4);
    // A floor to go with the ceiling: dropping each unheld run at once would pass the check above,
    // yet leave nothing to reuse.
    EXPECT_GT(TextRenderer::CacheSize(), 2u);
    // MAX_CACHED_RUNS + 9 was the last index of the loop, so this run is the newest of them and
    // must have survived the trimming.
    EXPECT_EQ(
        TextRenderer::Render("run " + std::to_string(TextRenderer::MAX_CACHED_RUNS + 9), s).texture,
        last);
    EXPECT_TRUE(TextRenderer::Render("", s).texture == nullptr);
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The space also ends the hex escape;
    // without it b, a and d would be read as further hex digits.
    EXPECT_TRUE(TextRenderer::Render("\xff\xfe bad", s).texture != nullptr);  // no failure
}

// Dark pixels of a frame inside and outside a box.
static std::pair<int, int> DarkInsideOutside(const FrameImage& f, int x0, int y0, int x1, int y1) {
    int in = 0, out = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const Pixel p = f.At(x, y);
            // Black sums to 0 and white to 765. A grey of 100 per channel gives 300 and still
            // counts as dark; the lighter, blended edges of glyphs are left out.
            if (p.r + p.g + p.b > 300) continue;
            (x >= x0 && x < x1 && y >= y0 && y < y1 ? in : out)++;
        }
    return {in, out};
}

struct TextCase {
    const char* label;
    TextStyle style;
    engine::RenderSpace space;
};

class TextDrawing : public RenderFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextDrawing, TextIsDrawnInsideItsBoxOnly) {
    const TextCase& c = GetParam();
    camera->backgroundColor = Color::White();
    const std::string text = "Label gy";
    const engine::Vec2 size = TextRenderer::Measure(text, c.style);
    const bool screen = c.space == engine::RenderSpace::Screen;
    // The collector refers to locals of this test, so it has to be removed before they go out of
    // scope.
    const uint64_t id = engine::RenderQueue::AddCollector([&](engine::RenderQueue& q) {
        engine::DrawDesc d;
        d.space = c.space;
        // Screen: top-left at (100, 300) px. World: (-1.7, 1.8) = the same pixel for this camera.
        TextRenderer::Draw(q, d, text, c.style, Color::Black(),
                           screen ? engine::Vec3{100, 300, 0} : engine::Vec3{-1.7f, 1.8f, 0},
                           screen ? 1.0f : 0.01f);
    });
    const FrameImage f = Frame();
    engine::RenderQueue::RemoveCollector(id);
    // The cast cuts off fractions, hence the extra pixel: a width of 80.4 gives a right edge of
    // 181, which is itself outside. World text is held to the same box, so its scale of 0.01 must
    // match one text pixel to one screen pixel.
    const auto [in, out] = DarkInsideOutside(f, 100, 300, 100 + static_cast<int>(size.x) + 1,
                                             300 + static_cast<int>(size.y) + 1);
    // Without this, a frame with no text at all would pass the check for dark pixels outside.
    EXPECT_GT(in, 100) << c.label;
    EXPECT_EQ(out, 0) << c.label;
}

static TextStyle Style(int size, bool bold, bool italic, bool underline) {
    TextStyle s;
    s.size = size;
    s.bold = bold;
    s.italic = italic;
    s.underline = underline;
    return s;
}

// Cases are named by index because the labels hold spaces and commas, which GoogleTest does not
// accept in test names.
INSTANTIATE_TEST_SUITE_P(Cases, TextDrawing,
                         ::testing::Values(TextCase{"plain, screen", Style(24, false, false, false),
                                                    engine::RenderSpace::Screen},
                                           TextCase{"bold italic underlined",
                                                    Style(32, true, true, true),
                                                    engine::RenderSpace::Screen},
                                           TextCase{"world space", Style(24, false, false, false),
                                                    engine::RenderSpace::World}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(RenderFixture, TextColourTintsTheGlyphs) {
    camera->backgroundColor = Color::White();
    TextStyle s;
    // Big bold stems are several pixels wide, so they have fully covered pixels whose colour is
    // not mixed with the white background.
    s.size = 60;
    s.bold = true;
    const uint64_t id = engine::RenderQueue::AddCollector([&](engine::RenderQueue& q) {
        engine::DrawDesc d;
        d.space = engine::RenderSpace::Screen;
        TextRenderer::Draw(q, d, "III", s, Color{1, 0, 0, 1}, {100, 100, 0});
    });
    const FrameImage f = Frame();
    engine::RenderQueue::RemoveCollector(id);
    int red = 0;
    for (int y = 100; y < 180; ++y)
        for (int x = 100; x < 200; ++x)
            if (f.At(x, y) == RED) ++red;
    EXPECT_GT(red, 200);  // glyph cores in exactly the asked colour
}

}  // namespace rendertest
