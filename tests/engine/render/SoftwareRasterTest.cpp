// The software renderer's own rasterizer: agrees with SDL's drawing, blends as SDL does, draws
// shared triangle edges once and keeps sampling inside a sprite's region.
#include <cstdlib>

#include "RenderFixture.h"
#include "engine/math/Quaternion.h"
#include "engine/render/RenderQueue.h"

namespace rendertest {

// Left half one colour, right half another, a transparent top-left corner.
static std::shared_ptr<engine::Texture> Halves(int w, int h, Pixel left, Pixel right) {
    // Later fills replace earlier ones, because SDL_FillRect stores the pixel without blending it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // The right part is w - w / 2 wide, so an odd width leaves no unfilled column: w = 61 splits
    // into 30 and 31.
    SDL_Rect l{0, 0, w / 2, h}, r{w / 2, 0, w - w / 2, h}, corner{0, 0, w / 4, h / 4};
    SDL_FillRect(s, &l, SDL_MapRGBA(s->format, left.r, left.g, left.b, left.a));
    SDL_FillRect(s, &r, SDL_MapRGBA(s->format, right.r, right.g, right.b, right.a));
    // This has to come after the left fill, which covers the same pixels and would otherwise paint
    // over the hole.
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    auto t = engine::Texture::FromSurface(s, "halves");
    SDL_FreeSurface(s);
    return t;
}

// One scene is drawn twice, first by the engine's rasterizer and then through SDL, and the two
// frames are compared pixel by pixel.
TEST_F(RenderFixture, SoftwareRasterAgreesWithSdlOnTintedFadedScaledAndTiltedSprites) {
    const Pixel colours[4] = {{230, 40, 40, 255}, {40, 200, 90, 255}, {250, 250, 250, 255},
                              {60, 90, 220, 255}};
    // The different moduli mix the properties across the 24 sprites. Sprite 21, for example, is
    // scaled, tilted, tinted and faded at once, while sprite 2 is none of these.
    for (int i = 0; i < 24; ++i) {
        engine::Node* n = engine::Node::Create("s" + std::to_string(i));
        n->SetPosition({-2.2f + 0.19f * float(i), -3.6f + 0.31f * float(i), 0});
        if (i % 3 == 0) n->SetLocalScale({1.4f, 1.2f, 1});
        if (i % 4 == 1) n->SetLocalEulerAngles({35, 0, 20});
        auto* r = n->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Create(Halves(60 + 4 * i, 90 - 2 * i, colours[i % 4],
                                                  colours[(i + 1) % 4]));
        if (i % 2) r->color = Color{1, 0.7f, 0.4f, 1};  // tinted
        // Only the alpha is replaced, so a tint set on the line above stays.
        if (i % 5 < 2) r->color.a = 0.6f;                // faded
        r->sortingOrder = i % 3;
    }
    // If the own rasterizer were off here, both frames would come from SDL and the comparison
    // would prove nothing.
    ASSERT_TRUE(display->sceneRenderer().usesOwnRasterizer());
    const FrameImage own = Frame();
    display->sceneRenderer().SetOwnRasterizer(false);
    const FrameImage sdl = Frame();
    display->sceneRenderer().SetOwnRasterizer(true);

    // Edges may fall a pixel apart (each rounds sub-pixel positions its own way), so compare
    // where SDL's picture is flat: each pixel equal to its eight neighbours.
    auto same = [](Pixel a, Pixel b) { return a == b; };
    int compared = 0, drawn = 0, far = 0, edgeOff = 0;
    // The outermost pixels are left out, since each compared pixel needs all eight neighbours.
    for (int y = 1; y + 1 < sdl.height; ++y)
        for (int x = 1; x + 1 < sdl.width; ++x) {
            const Pixel s = sdl.At(x, y), o = own.At(x, y);
            // The difference is that of the worst channel, alpha included.
            const int diff = std::max({std::abs(s.r - o.r), std::abs(s.g - o.g),
                                       std::abs(s.b - o.b), std::abs(s.a - o.a)});
            if (!(s == GREY)) ++drawn;
            bool flat = true;
            for (int dy = -1; dy <= 1 && flat; ++dy)
                for (int dx = -1; dx <= 1 && flat; ++dx) flat = same(sdl.At(x + dx, y + dy), s);
            if (!flat) {
                if (diff > 3) ++edgeOff;
                continue;
            }
            ++compared;
            // The counter rises only for a pixel that is off, and the message is limited to the
            // first four; the total is still checked below.
            if (diff > 3 && ++far < 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": off by " << diff;
        }
    // These two minimums keep the test from passing on an empty or nearly empty picture.
    EXPECT_GT(drawn, 60000) << "the scene covers much of the frame";
    EXPECT_GT(compared, 50000);
    EXPECT_EQ(far, 0) << "flat areas differ by more than 3 per channel";
    EXPECT_LT(edgeOff, drawn / 20) << "edges apart in more than one pixel in twenty";
}

// One white sprite over the grey clear colour; the colour it shows.
struct BlendCase {
    // Printed on failure, because the generated test names are only index numbers.
    const char* label;
    Color tint;
    engine::BlendMode blend;
    bool tilted;  // drawn as triangles instead of a copy
    Pixel expected;
};

class SoftwareRasterBlend : public RenderFixture, public ::testing::WithParamInterface<BlendCase> {};

// Bypasses sprites and submits one unit quad through a collector, so the blend mode can be set
// directly. Additive at half, for example, gives red 200 * 128 / 255 = 100, plus 40 = 140.
TEST_P(SoftwareRasterBlend, ShowsTheBlendedColour) {
    const BlendCase& c = GetParam();
    // The closure holds the texture by value, which keeps it alive while the queue works with the
    // raw pointer put in the DrawDesc.
    engine::RenderQueue::Collector fn = [&c, tex = SolidTexture(100, 100, {200, 100, 255, 255})](
                                            engine::RenderQueue& q) {
        engine::DrawDesc d;
        d.texture = tex.get();
        d.blend = c.blend;
        // The turn is about the quad's own centre, so the pixel checked at the origin is covered
        // either way.
        const engine::Mat4 m =
            c.tilted ? engine::Mat4::TRS({0, 0, 0}, engine::Quat::Euler(0, 0, 10), {1, 1, 1})
                     : engine::Mat4::Identity();
        q.SubmitRect(d, m, engine::Rect{-0.5f, -0.5f, 1, 1}, engine::Rect{0, 0, 1, 1}, c.tint);
    };
    const uint64_t id = engine::RenderQueue::AddCollector(fn);
    const FrameImage f = Frame();
    // The collector is registered outside the fixture, so it is taken out before the test ends and
    // its captured case goes out of use.
    engine::RenderQueue::RemoveCollector(id);
    EXPECT_EQ(At(f, camera, {0, 0, 0}), c.expected) << c.label;
}

// texel (200, 100, 255) x tint, then over (40, 40, 40, 255) with SDL's integer formulas.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoftwareRasterBlend,
    ::testing::Values(
        BlendCase{"opaque untinted", {1, 1, 1, 1}, engine::BlendMode::Alpha, false, {200, 100, 255, 255}},
        BlendCase{"tinted", {0.5f, 1, 0, 1}, engine::BlendMode::Alpha, false, {100, 100, 0, 255}},
        // a = 204: 200 * 204 / 255 = 160, plus 40 * 51 / 255 = 8
        BlendCase{"alpha 0.8", {1, 1, 1, 0.8f}, engine::BlendMode::Alpha, false, {168, 88, 212, 255}},
        BlendCase{"alpha 0.8 tilted", {1, 1, 1, 0.8f}, engine::BlendMode::Alpha, true, {168, 88, 212, 255}},
        BlendCase{"additive at half", {1, 1, 1, 0.5f}, engine::BlendMode::Additive, false, {140, 90, 168, 255}},
        BlendCase{"opaque blend keeps the alpha", {1, 1, 1, 0.5f}, engine::BlendMode::Opaque, false, {200, 100, 255, 128}}),
    [](const auto& info) { return std::to_string(info.index); });

// A diagonal drawn by both triangles would blend twice, giving red of about 201 instead of 147;
// one drawn by neither would show the background's 40.
TEST_F(RenderFixture, SoftwareRasterDrawsTheDiagonalOfATranslucentQuadOnce) {
    auto* r = AddSprite("faded", RED, {0, 0, 0}, 200, 200);
    r->color = Color{1, 1, 1, 0.5f};
    r->node()->SetLocalEulerAngles({0, 0, 30});  // triangles, the diagonal through the centre
    const FrameImage f = Frame();
    const Pixel centre = f.At(270, 480);
    EXPECT_NEAR(centre.r, (255 + 40) / 2, 2);
    // The 80 x 80 window reaches about 57 px from the centre, well inside the 200 px sprite at any
    // rotation, so no outer edge disturbs the comparison.
    for (int y = 440; y < 520; ++y)
        for (int x = 230; x < 310; ++x) ASSERT_EQ(f.At(x, y), centre) << x << ", " << y;
}

TEST_F(RenderFixture, SoftwareRasterSamplesOnlyTheSpritesRegion) {
    // The left half (red) of a red | blue texture, enlarged and tilted: no blue bleeds in.
    auto tex = Halves(40, 40, RED, BLUE);
    engine::Node* n = engine::Node::Create("region");
    n->SetLocalScale({6, 6, 1});
    n->SetLocalEulerAngles({20, 0, 12});
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    // At 100 px per unit the 20 x 40 region is 0.2 x 0.4 units, or 120 x 240 px on screen after
    // the scale of 6 and before the tilt.
    r->sprite = engine::Sprite::Create(tex, engine::Rect{0, 0, 20, 40}, {0.5f, 0.5f}, 100.0f);
    const FrameImage f = Frame();
    int red = 0, bluish = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const Pixel p = f.At(x, y);
            if (p.r > 200 && p.b < 50) ++red;
            // Blue must exceed red by a margin, so the grey background, with equal channels, and
            // red edges blended over it are not counted.
            if (p.b > p.r + 20 && p.b > 60) ++bluish;
        }
    EXPECT_GT(red, 10000);
    EXPECT_EQ(bluish, 0);
}

}  // namespace rendertest
