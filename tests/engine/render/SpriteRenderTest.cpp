// Sprites on screen: colour, sorting, projection of scaled and tilted nodes, cameras.
#include <cmath>

#include "RenderFixture.h"
#include "engine/math/Quaternion.h"
#include "engine/render/RenderQueue.h"

namespace rendertest {

using engine::Vec3;

// The sprite's edges lie half a unit from its centre, at x = 1.5 and y = 2.5. The samples sit 5 px
// inside and 6 px outside them, leaving room for rounding.
TEST_F(RenderFixture, RenderSpriteShowsItsColourAtItsCentreAndNothingBeyondItsEdge) {
    AddSprite("red", RED, {1, 2, 0});  // 1 x 1 unit = 100 x 100 px
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {1, 2, 0}), RED);
    EXPECT_EQ(At(f, camera, {1.45f, 2.45f, 0}), RED);
    EXPECT_EQ(At(f, camera, {1.56f, 2, 0}), GREY);
    EXPECT_EQ(At(f, camera, {1, 2.56f, 0}), GREY);
    // Where the unit maps: (1, 2) is 100 px right of and 200 px above the centre.
    EXPECT_EQ(f.At(370, 280), RED);
}

TEST_F(RenderFixture, RenderSpriteColourTintsAndFadesThePicture) {
    auto* white = AddSprite("white", {255, 255, 255, 255}, {0, 0, 0});
    // The tint multiplies the texture, so white times blue has to give exactly blue.
    white->color = Color{0, 0, 1, 1};
    auto* faded = AddSprite("faded", {255, 0, 0, 255}, {2, 0, 0});
    faded->color = Color{1, 1, 1, 0.5f};
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), BLUE);
    const Pixel p = At(f, camera, {2, 0, 0});
    EXPECT_NEAR(p.r, (255 + 40) / 2, 2);  // half red over the grey background
    // The sprite has no green, so half of the background's 40 is all that remains.
    EXPECT_NEAR(p.g, 40 / 2, 2);
}

// Two overlapping sprites; which one shows on top.
struct SortCase {
    // Shown on failure to say which rule broke.
    const char* label;
    const char* layerFirst;   // the sprite added first in the scene
    int orderFirst;
    const char* layerSecond;
    int orderSecond;
    bool firstOnTop;
};

class RenderSorting : public RenderFixture, public ::testing::WithParamInterface<SortCase> {};

// Both sprites have the same size and place, so the colour at the centre depends on sorting alone:
// the layer first, then the order within it, then the place in the scene.
TEST_P(RenderSorting, FrontSpriteWins) {
    const SortCase& c = GetParam();
    auto* a = AddSprite("first", RED, {0, 0, 0});
    a->SetSortingLayerName(c.layerFirst);
    a->sortingOrder = c.orderFirst;
    auto* b = AddSprite("second", BLUE, {0, 0, 0});
    b->SetSortingLayerName(c.layerSecond);
    b->sortingOrder = c.orderSecond;
    EXPECT_EQ(At(Frame(), camera, {0, 0, 0}), c.firstOnTop ? RED : BLUE) << c.label;
}

// An order of -5 in Characters beats 50 in Background, because the order counts only within one
// layer. The unknown layer wins with order 1 against Default's 0, as it would if it were Default
// itself. Tests are named by index, since the labels contain spaces and punctuation that test
// names cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSorting,
    ::testing::Values(
        SortCase{"higher layer in front despite a lower order", "Characters", -5, "Background", 50, true},
        SortCase{"lower layer behind, added later", "Shadows", 0, "Characters", 0, false},
        SortCase{"same layer: higher order in front", "Default", 2, "Default", 1, true},
        SortCase{"same layer: orders swapped", "Default", 1, "Default", 2, false},
        SortCase{"full tie: later in the scene in front", "UI", 0, "UI", 0, false},
        SortCase{"unknown layer draws as Default", "NoSuchLayer", 1, "Default", 0, true},
        SortCase{"z does not sort, layers do", "Popups", 0, "Foreground", 0, false}),
    [](const auto& info) { return std::to_string(info.index); });

// All three share layer and order, so only the walk through the hierarchy decides. The sizes
// shrink from 100 to 20 px, yet each sprite covers the centre, where the last one drawn shows.
TEST_F(RenderFixture, RenderSortingTiesFollowTheHierarchyDepthFirst) {
    auto* parent = AddSprite("parent", RED, {0, 0, 0}, 100, 100);
    AddSprite("child", BLUE, {0, 0, 0}, 50, 50, parent->node());
    auto* sibling = AddSprite("sibling", GREEN, {0, 0, 0}, 20, 20);
    EXPECT_EQ(At(Frame(), camera, {0, 0, 0}), GREEN);  // last in the walk
    // The walk now runs sibling, parent, child, which makes the child the last one drawn.
    sibling->node()->SetAsFirstSibling();
    EXPECT_EQ(At(Frame(), camera, {0, 0, 0}), BLUE);   // child after parent, both after sibling
}

TEST_F(RenderFixture, RenderSpriteFlipMirrorsThePictureOnly) {
    // Left half red, right half blue.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    // The halves meet at column 50, which is x = 0 in the world once the picture is centred on the
    // node.
    SDL_Rect left{0, 0, 50, 100}, right{50, 0, 50, 100};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 255, 0, 0, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    auto tex = engine::Texture::FromSurface(s);
    SDL_FreeSurface(s);
    engine::Node* n = engine::Node::Create("halves");
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Create(tex);
    FrameImage f = Frame();
    // A quarter of a unit either way is the middle of a half, far from the seam.
    EXPECT_EQ(At(f, camera, {-0.25f, 0, 0}), RED);
    EXPECT_EQ(At(f, camera, {0.25f, 0, 0}), BLUE);
    r->flipX = true;
    f = Frame();
    EXPECT_EQ(At(f, camera, {-0.25f, 0, 0}), BLUE);
    EXPECT_EQ(At(f, camera, {0.25f, 0, 0}), RED);
    // The flip must leave the outline alone: the edge stays at 0.5, so 0.56 is still background.
    EXPECT_EQ(At(f, camera, {0.56f, 0, 0}), GREY);
}

// With the pivot in the corner the sprite spans (1, 1) to (2, 2). A centred pivot would make it
// span 0.5 to 1.5, and the sample at 0.95 would be red.
TEST_F(RenderFixture, RenderSpritePivotPlacesTheNodeOnIt) {
    engine::Node* n = engine::Node::Create("pivoted");
    n->SetPosition({1, 1, 0});
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    r->sprite = engine::Sprite::Create(SolidTexture(100, 100, RED), engine::Vec2{0, 0});  // bottom-left
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {1.5f, 1.5f, 0}), RED);
    EXPECT_EQ(At(f, camera, {0.95f, 0.95f, 0}), GREY);
}

// Extent on screen, in pixels, of a red sprite along the row and the column through a point.
static int RunLength(const FrameImage& f, int x, int y, bool vertical) {
    // Counts matching pixels over the whole row or column without checking that they touch, so the
    // result is an extent only while a single red shape crosses the line. With vertical set, y is
    // unused; otherwise x is.
    int n = 0;
    for (int i = 0; i < (vertical ? f.height : f.width); ++i) {
        const Pixel p = vertical ? f.At(x, i) : f.At(i, y);
        // The limits let slightly blended edge pixels count as red, while the grey background
        // fails on its low red value.
        if (p.r > 150 && p.g < 100) ++n;
    }
    return n;
}

struct ProjectionCase {
    // Names the failing case in the output.
    const char* label;
    // Angles are in degrees, one for each axis.
    Vec3 euler;
    Vec3 scale;
    int width, height;  // expected pixels
};

class RenderProjection : public RenderFixture,
                         public ::testing::WithParamInterface<ProjectionCase> {};

// The 200 px sprite stays centred on the origin, so the row and column through pixel (270, 480)
// cross its middle in each case. The projection is orthographic, so a tilt shortens a side by the
// cosine and depth does not change the size.
TEST_P(RenderProjection, QuadCoversItsProjectedSize) {
    const ProjectionCase& c = GetParam();
    auto* r = AddSprite("quad", RED, {0, 0, 0}, 200, 200);
    r->node()->SetLocalEulerAngles(c.euler);
    r->node()->SetLocalScale(c.scale);
    const FrameImage f = Frame();
    // Two pixels of slack cover the rounding of both edges.
    EXPECT_NEAR(RunLength(f, 270, 480, false), c.width, 2) << c.label;
    EXPECT_NEAR(RunLength(f, 270, 480, true), c.height, 2) << c.label;
}

// Past 90 degrees the back of the quad faces the camera: cos 120 is -0.5, so the height is 200 *
// 0.5 = 100 and the quad must not be culled. In the last case the scale applies before the
// rotation, so the side stretched to 400 px ends up vertical.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderProjection,
    ::testing::Values(
        ProjectionCase{"plain", {0, 0, 0}, {1, 1, 1}, 200, 200},
        ProjectionCase{"tilted 60 degrees about x: cos 60 as tall", {60, 0, 0}, {1, 1, 1}, 200, 100},
        ProjectionCase{"turned 60 degrees about y: cos 60 as wide", {0, 60, 0}, {1, 1, 1}, 100, 200},
        ProjectionCase{"scaled", {0, 0, 0}, {1.5f, 0.5f, 1}, 300, 100},
        ProjectionCase{"mirrored by a negative scale still draws", {0, 0, 0}, {-1, 1, 1}, 200, 200},
        ProjectionCase{"tilted past 90 degrees still draws", {120, 0, 0}, {1, 1, 1}, 200, 100},
        ProjectionCase{"rotated 90 degrees in plane", {0, 0, 90}, {2, 1, 1}, 200, 400}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RenderFixture, RenderSpriteChildFollowsItsParentsTransform) {
    engine::Node* parent = engine::Node::Create("parent");
    parent->SetPosition({1, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    // The offset is local, so the parent's scale stretches it as well as the picture.
    AddSprite("child", RED, {0, 0, 0}, 50, 50, parent)->node()->SetLocalPosition({0.5f, 0, 0});
    const FrameImage f = Frame();
    // Child at world x = 1 + 2 * 0.5 = 2, size 2 * 0.5 = 1 unit.
    EXPECT_EQ(At(f, camera, {2.45f, 0, 0}), RED);
    // The child spans 1.5 to 2.5. If the scale missed its size, the left edge would be at 1.75 and
    // this sample would be grey; if it missed the offset, the sample at 2.45 would be.
    EXPECT_EQ(At(f, camera, {1.55f, 0, 0}), RED);
    EXPECT_EQ(At(f, camera, {1.45f, 0, 0}), GREY);
}

// Covers the two separate ways to hide a sprite: switching off its node, and disabling only the
// renderer component.
TEST_F(RenderFixture, RenderSpriteInactiveOrDisabledDrawsNothing) {
    auto* a = AddSprite("a", RED, {0, 0, 0});
    auto* b = AddSprite("b", BLUE, {2, 0, 0});
    a->node()->SetActive(false);
    b->SetEnabled(false);
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREY);
    EXPECT_EQ(At(f, camera, {2, 0, 0}), GREY);
}

// A camera at z = 5 sees only what lies beyond it (z > 5 + near); the main camera at z = -10
// sees both.
struct DepthCase {
    // World z of the sprite; cameras look along positive z.
    float z;
    bool seenByCameraAtFive;
};

class CameraNearPlane : public RenderFixture, public ::testing::WithParamInterface<DepthCase> {};

// The first check proves that the sprite can be drawn at this depth, so a grey result after the
// move comes from the camera's new place. Only z changes, so the sprite stays on the same pixel.
TEST_P(CameraNearPlane, CameraAtFiveSeesOnlyWhatLiesBeyond) {
    const DepthCase& c = GetParam();
    AddSprite("thing", RED, {0, 0, c.z});
    EXPECT_EQ(At(Frame(), camera, {0, 0, c.z}), RED) << "main camera, z = " << c.z;
    camera->node()->SetPosition({0, 0, 5});
    EXPECT_EQ(At(Frame(), camera, {0, 0, c.z}), c.seenByCameraAtFive ? RED : GREY) << "z = " << c.z;
}

// The sprites at 0 and 4 are behind the moved camera, the one at 5.1 is only 0.1 ahead of it, and
// those at 6 and 50 are 1 and 45 ahead.
INSTANTIATE_TEST_SUITE_P(Cases, CameraNearPlane,
                         ::testing::Values(DepthCase{0.0f, false}, DepthCase{4.0f, false},
                                           DepthCase{5.1f, false},  // inside the near plane
                                           DepthCase{6.0f, true}, DepthCase{50.0f, true}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(RenderFixture, CameraFarPlaneAndCullingMaskHideItems) {
    // This is 2010 units from the camera at z = -10, beyond its initial far plane.
    auto* far = AddSprite("far", RED, {0, 0, 2000});
    auto* shadow = AddSprite("shadow", BLUE, {2, 0, 0});
    shadow->SetSortingLayerName("Shadows");
    camera->SetLayerVisible("Shadows", false);
    FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREY);
    EXPECT_EQ(At(f, camera, {2, 0, 0}), GREY);
    // Lifting both limits must bring both sprites back, which shows that the plane and the mask
    // were what hid them.
    camera->farClipPlane = 5000;
    camera->SetLayerVisible("Shadows", true);
    f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), RED);
    EXPECT_EQ(At(f, camera, {2, 0, 0}), BLUE);
    (void)far;
}

TEST_F(RenderFixture, CameraPositionAndSizeFrameTheView) {
    AddSprite("thing", RED, {3, 1, 0});
    camera->node()->SetPosition({3, 1, -10});
    // The size is half the view's height in units, so 480 px / 2.4 = 200 px per unit.
    camera->orthographicSize = 2.4f;  // 200 px per unit
    const FrameImage f = Frame();
    // Fixed pixels are read here, so an error in the camera's own conversions cannot hide a
    // wrongly placed picture.
    EXPECT_EQ(f.At(270, 480), RED);
    EXPECT_EQ(f.At(270 + 95, 480), RED);   // half a unit = 100 px
    EXPECT_EQ(f.At(270 + 105, 480), GREY);
    // The conversions agree with where it was drawn.
    const Vec3 s = camera->WorldToScreenPoint({3.5f, 1.5f, 0});
    // Half a unit right of and above the camera is 100 px, giving 270 + 100 = 370 and 480 + 100 =
    // 580. Screen points count y from the bottom, while rows of the frame count from the top.
    EXPECT_NEAR(s.x, 370, 0.01);
    EXPECT_NEAR(s.y, 580, 0.01);  // from the bottom
    const Vec3 back = camera->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, 3.5f, 1e-4);
    EXPECT_NEAR(back.y, 1.5f, 1e-4);
}

// Two passes depend on each other: the second camera draws the remote sprite into a texture, and
// the main camera then draws a sprite that uses this texture as its picture.
TEST_F(RenderFixture, CameraRenderTextureOutputShownByASprite) {
    // Far to the right, out of the main view: a green sprite seen by a second camera.
    AddSprite("remote", GREEN, {100, 0, 0}, 100, 100);
    engine::Node* n = engine::Node::Create("~TextureCamera");
    n->SetPosition({100, 0, -10});
    auto* rtCam = n->AddComponent<engine::Camera>();
    rtCam->orthographicSize = 1.0f;  // 2 x 2 units into 100 x 100 px: the sprite fills half
    rtCam->backgroundColor = Color{0, 0, 1, 1};
    // Cameras draw in rising order of depth, so a low value gets the texture filled before a later
    // camera shows it.
    rtCam->depth = -1;
    rtCam->targetTexture = engine::Texture::CreateRenderTarget(100, 100);
    EXPECT_EQ(engine::Camera::main(), camera);  // a texture camera is never main

    engine::Node* screenNode = engine::Node::Create("screen");
    auto* shown = screenNode->AddComponent<engine::SpriteRenderer>();
    // The camera and the sprite share one texture. At 50 px per unit its 100 px cover -1 to 1, the
    // same size as the area the texture camera sees.
    shown->sprite = engine::Sprite::Create(rtCam->targetTexture, {0.5f, 0.5f}, 50.0f);  // 2 units
    const FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {0, 0, 0}), GREEN);       // the remote sprite, through the texture
    // The green sprite reaches only 0.5 from the centre, so 0.8 lies past it but still inside the
    // picture.
    EXPECT_EQ(At(f, camera, {0.8f, 0.8f, 0}), BLUE);  // the texture camera's clear colour
    EXPECT_EQ(At(f, camera, {1.2f, 0, 0}), GREY);
}

TEST_F(RenderFixture, CameraMainIsTheMarkedScreenCamera) {
    engine::Node* other = engine::Node::Create("other");
    auto* c2 = other->AddComponent<engine::Camera>();
    // A lower depth alone must not win while another camera carries the mark.
    c2->depth = -5;
    EXPECT_EQ(engine::Camera::main(), camera);
    camera->isMainCamera = false;
    EXPECT_EQ(engine::Camera::main(), c2);  // lowest depth without a mark
    // A camera on an inactive node is passed over, so the first one is chosen again although its
    // mark is gone.
    other->SetActive(false);
    EXPECT_EQ(engine::Camera::main(), camera);
    camera->SetEnabled(false);
    // With no usable camera left the result is null, so callers have to allow for that.
    EXPECT_EQ(engine::Camera::main(), nullptr);
}

TEST_F(RenderFixture, CameraHigherDepthDrawsOver) {
    AddSprite("left", RED, {-1, 0, 0});
    engine::Node* n = engine::Node::Create("overlayCam");
    n->SetPosition({0, 0, -10});
    auto* c2 = n->AddComponent<engine::Camera>();
    // Same framing as the main camera, 100 px per unit, so both draw a world point on the same
    // pixel.
    c2->orthographicSize = 4.8f;
    c2->depth = 1;
    // Without clearing, the first camera's picture stays wherever this one draws nothing.
    c2->clearFlags = engine::Camera::ClearFlags::Nothing;
    // The mask has one bit for each sorting layer, at the layer's index, so this camera draws UI
    // alone.
    c2->cullingMask = 1u << engine::SortingLayers::IndexOf("UI");
    auto* ui = AddSprite("ui", BLUE, {-1, 0, 0});
    ui->SetSortingLayerName("Background");  // lowest layer, but drawn by the later camera?
    // Only the main camera draws Background, so red (Default) covers it there.
    FrameImage f = Frame();
    EXPECT_EQ(At(f, camera, {-1, 0, 0}), RED);
    ui->SetSortingLayerName("UI");
    // With UI hidden from the main camera, blue at this point can come only from the second one.
    camera->SetLayerVisible("UI", false);
    f = Frame();
    EXPECT_EQ(At(f, camera, {-1, 0, 0}), BLUE);  // the second camera draws over the first
}

}  // namespace rendertest
