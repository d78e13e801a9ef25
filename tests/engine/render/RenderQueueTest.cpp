// The draw API used by UI graphics: meshes, per-vertex colour, clip rectangles, screen overlay.
#include <SDL_image.h>

#include "RenderFixture.h"
#include "TestSupport.h"
#include "engine/render/RenderQueue.h"

namespace rendertest {

using engine::DrawDesc;
using engine::Mat4;
using engine::Rect;
using engine::RenderQueue;
using engine::RenderSpace;

// Runs `fn` as a collector for one frame.
class RenderQueueFixture : public RenderFixture {
protected:
    // Frame steps the world once, and that step calls the collector. It is removed before
    // returning, so neither the function nor anything it captured is used in a later frame.
    FrameImage FrameWith(RenderQueue::Collector fn) {
        const uint64_t id = RenderQueue::AddCollector(std::move(fn));
        FrameImage f = Frame();
        RenderQueue::RemoveCollector(id);
        return f;
    }
};

TEST_F(RenderQueueFixture, RenderQueueUntexturedMeshUsesVertexColours) {
    const FrameImage f = FrameWith([](RenderQueue& q) {
        DrawDesc d;
        // A 2 x 1 unit rectangle, red on the left corners, blue on the right ones.
        q.SubmitRect(d, Mat4::Identity(), Rect{-1, -0.5f, 2, 1}, Rect{0, 0, 1, 1},
                     {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, Color{0, 0, 1, 1}, Color{1, 0, 0, 1}});
    });
    // The colours blend along the width of 2 units. At x = -0.95 the point is 2.5 percent of the
    // way from red to blue, so red is about 249 and blue about 6, inside the limits of 240 and 15.
    // In the middle both are near 128.
    const Pixel left = At(f, camera, {-0.95f, 0, 0});
    const Pixel right = At(f, camera, {0.95f, 0, 0});
    const Pixel mid = At(f, camera, {0, 0, 0});
    EXPECT_GT(left.r, 240);
    EXPECT_LT(left.b, 15);
    EXPECT_GT(right.b, 240);
    EXPECT_NEAR(mid.r, 128, 8);
    EXPECT_NEAR(mid.b, 128, 8);
}

TEST_F(RenderQueueFixture, RenderQueueClipRectMasksWorldItems) {
    const FrameImage f = FrameWith([](RenderQueue& q) {
        DrawDesc d;
        // The clip is in world units like the rectangle itself: x from -1 to 0 and y from -1 to 1.
        d.clip = engine::ClipRect{Rect{-1, -1, 1, 2}, 0};  // left half only
        q.SubmitRect(d, Mat4::Identity(), Rect{-1, -1, 2, 2}, Rect{0, 0, 1, 1}, Color{1, 0, 0, 1});
    });
    EXPECT_EQ(At(f, camera, {-0.5f, 0, 0}), RED);
    EXPECT_EQ(At(f, camera, {0.5f, 0, 0}), GREY);
    // This point is 0.05 units, or 5 pixels, above the top edge at y = 1, so it catches a mask or
    // mesh that reaches too far.
    EXPECT_EQ(At(f, camera, {-0.5f, 1.05f, 0}), GREY);
}

TEST_F(RenderQueueFixture, RenderQueueClipRectOutsideTheViewDrawsNothing) {
    const FrameImage f = FrameWith([](RenderQueue& q) {
        DrawDesc d;
        // The view reaches only 2.7 units sideways and 4.8 up or down from the origin, so a clip
        // at (50, 50) shares nothing with it. An empty overlap must hide the item and not be taken
        // for having no clip.
        d.clip = engine::ClipRect{Rect{50, 50, 1, 1}, 0};
        q.SubmitRect(d, Mat4::Identity(), Rect{-1, -1, 2, 2}, Rect{0, 0, 1, 1}, Color{1, 0, 0, 1});
    });
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREY);
}

TEST_F(RenderQueueFixture, RenderQueueScreenItemsOverlayEveryCameraInPixels) {
    AddSprite("world", RED, {0, 0, 0})->SetSortingLayerName("Foreground");
    const FrameImage f = FrameWith([](RenderQueue& q) {
        DrawDesc d;
        d.space = RenderSpace::Screen;
        d.sortingLayer = engine::SortingLayers::IndexOf("Background");  // still over the world
        q.SubmitRect(d, Mat4::Identity(), Rect{250, 460, 10, 10}, Rect{0, 0, 1, 1},
                     Color{0, 1, 0, 1});
        // The copy keeps the space and layer of d, so the sorting order is all that can decide
        // which rectangle is in front.
        DrawDesc top = d;
        top.sortingOrder = 1;
        q.SubmitRect(top, Mat4::Identity(), Rect{255, 465, 10, 10}, Rect{0, 0, 1, 1},
                     Color{0, 0, 1, 1});
    });
    // The green square covers 250 to 260 by 460 to 470 and the blue one 255 to 265 by 465 to 475.
    // The four points lie in green only, in the overlap, in blue only, and outside both but still
    // on the world sprite.
    EXPECT_EQ(f.At(252, 462), GREEN);
    EXPECT_EQ(f.At(258, 468), BLUE);   // higher order in front
    EXPECT_EQ(f.At(263, 473), BLUE);
    EXPECT_EQ(f.At(262, 462), RED);    // the world sprite around it
}

TEST_F(RenderQueueFixture, RenderQueueCameraFilterDrawsAnItemWithThatCameraOnly) {
    engine::Node* n = engine::Node::Create("second");
    n->SetPosition({0, 0, -10});
    auto* other = n->AddComponent<engine::Camera>();
    // The second camera draws into its own texture, a tenth of the frame's size with the same
    // proportions, so it never paints the main frame itself.
    other->targetTexture = engine::Texture::CreateRenderTarget(54, 96);
    other->orthographicSize = 4.8f;
    const FrameImage f = FrameWith([other](RenderQueue& q) {
        DrawDesc d;
        d.camera = other;
        q.SubmitRect(d, Mat4::Identity(), Rect{-1, -1, 2, 2}, Rect{0, 0, 1, 1}, Color{1, 0, 0, 1});
    });
    // The rectangle lies in the main camera's view too, so grey here shows that the filter kept it
    // out.
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREY);
}

TEST(RenderQueueSubmit, RejectsBadIndicesAndCountsItems) {
    RenderQueue q;
    // Three vertices make 0 to 2 the valid indices: 3 is one past the end and -1 is below the
    // start. Two indices are no whole triangle, which is a different error.
    const engine::RenderVertex v[3] = {};
    const int good[3] = {0, 1, 2};
    const int past[3] = {0, 1, 3};
    const int negative[3] = {0, -1, 2};
    const int two[2] = {0, 1};
    EXPECT_THROW(q.Submit({}, v, past), std::out_of_range);
    EXPECT_THROW(q.Submit({}, v, negative), std::out_of_range);
    EXPECT_THROW(q.Submit({}, v, two), std::invalid_argument);
    q.Submit({}, v, good);
    q.SubmitQuad({}, {});
    // The three refused calls must leave nothing behind, so only the triangle and the quad are
    // counted.
    EXPECT_EQ(q.size(), 2u);
    // The triangle took vertices 0 to 2, so the quad's start at 3. Its two triangles need 6
    // indices, and sequence counts submissions from 0.
    EXPECT_EQ(q.items()[1].firstVertex, 3u);
    EXPECT_EQ(q.items()[1].indexCount, 6u);
    EXPECT_EQ(q.items()[1].sequence, 1u);
    q.Clear();
    EXPECT_EQ(q.size(), 0u);
}

TEST_F(RenderFixture, RenderTextureAsyncLoadArrivesOnTheMainThread) {
    testsupport::TempDir dir;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    const std::string png = (dir / "green.png").string();
    // The file has to exist before the load is started, so a failed save ends the test here.
    ASSERT_EQ(IMG_SavePNG(s, png.c_str()), 0);
    SDL_FreeSurface(s);

    int callbacks = 0;
    auto tex = engine::Texture::LoadAsync(png, [&](engine::Texture& t) {
        ++callbacks;
        EXPECT_TRUE(t.isLoaded());
    });
    // A load that fails also calls back, so a caller waiting for the result is not left hanging.
    auto missing = engine::Texture::LoadAsync((dir / "none.png").string(),
                                              [&](engine::Texture&) { ++callbacks; });
    EXPECT_EQ(callbacks, 0);  // never before the main thread processes the loads
    // FinishLoads delivers both results on this thread, while the counter captured by reference
    // still exists.
    engine::Texture::FinishLoads();
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(tex->isLoaded());
    EXPECT_EQ(tex->width(), 40);
    EXPECT_EQ(tex->height(), 20);
    EXPECT_EQ(missing->state(), engine::Texture::State::Failed);

    engine::Node* n = engine::Node::Create("loaded");
    n->AddComponent<engine::SpriteRenderer>()->sprite = engine::Sprite::Create(tex);
    // At 100 pixels per unit the 40 x 20 picture is 0.4 x 0.2 units around the origin, so the
    // frame's centre lands on it.
    EXPECT_EQ(At(Frame(), camera, {0, 0, 0}), GREEN);
}

TEST_F(RenderFixture, RenderTextureLoadErrorsNameTheFile) {
    try {
        engine::Texture::Load("/no/such/picture.png");
        // FAIL returns from the test, so the check after the catch block runs only if the load did
        // throw.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/picture.png"), std::string::npos);
    }
    EXPECT_THROW(engine::Texture::CreateRenderTarget(0, 10), std::invalid_argument);
}

TEST(RenderSortingLayers, ProjectListAndParsing) {
    engine::SortingLayers::SetNames({});
    const auto& names = engine::SortingLayers::Names();
    for (const char* n : {"Background", "Shadows", "Default", "Characters", "Microphone",
                          "FadingImage", "InFrontOfFadingImage", "UI", "Popups"})
        EXPECT_TRUE(engine::SortingLayers::Find(n)) << n;
    // A lower index is drawn further back, so these comparisons fix the order and not the exact
    // positions.
    EXPECT_LT(engine::SortingLayers::IndexOf("Shadows"), engine::SortingLayers::IndexOf("Characters"));
    EXPECT_LT(engine::SortingLayers::IndexOf("FadingImage"),
              engine::SortingLayers::IndexOf("InFrontOfFadingImage"));
    // Unknown names and indices out of range both fall back to the default layer and raise no
    // error.
    EXPECT_EQ(engine::SortingLayers::IndexOf("nope"), engine::SortingLayers::DefaultIndex());
    EXPECT_EQ(engine::SortingLayers::NameOf(99), "Default");
    EXPECT_EQ(names, engine::SortingLayers::BuiltIn());  // the file and the fallback agree

    // The list does not mention Default, so Parse puts it in front of the given names.
    EXPECT_EQ(engine::SortingLayers::Parse(R"({"layers": ["Back", "Front"]})"),
              (std::vector<std::string>{"Default", "Back", "Front"}));
    // The rejected inputs are, in turn, a repeated name, an entry that is no string, broken JSON,
    // and a list where an object is expected.
    EXPECT_THROW(engine::SortingLayers::Parse(R"({"layers": ["A", "A"]})"), std::runtime_error);
    EXPECT_THROW(engine::SortingLayers::Parse(R"({"layers": [1]})"), std::runtime_error);
    EXPECT_THROW(engine::SortingLayers::Parse("{"), std::runtime_error);
    EXPECT_THROW(engine::SortingLayers::Parse(R"(["A"])"), std::runtime_error);
    std::vector<std::string> many(40, "");
    // The 40 names are made distinct, L0 to L39, so the refusal comes from their number and not
    // from a repeated name.
    for (size_t i = 0; i < many.size(); ++i) many[i] = "L" + std::to_string(i);
    EXPECT_THROW(engine::SortingLayers::SetNames(many), std::invalid_argument);
}

}  // namespace rendertest
