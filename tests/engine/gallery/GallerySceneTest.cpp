// The showcase scene, loaded from content as the app loads it, run headless with fixed steps and
// checked at chosen pixels: what each showcased feature must put on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "app/gallery/PressDemo.h"
#include "app/gallery/Spinner.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheet.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "framework/ui/ripple/UiRipple.h"
#include "framework/ui/ripple/UiRippleEffect.h"

namespace {

using namespace engine;
using Pixel = FrameImage::Pixel;

// Half a second of scene time in few frames (debug builds draw a frame in about 0.15 s): the
// press demo has pressed, the quads have turned and the animator talks.
constexpr float FRAME_SECONDS = 0.05f;
constexpr int FRAMES = 10;
constexpr Pixel CARD_WHITE{255, 255, 255, 255};

bool Near(Pixel a, Pixel b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Pixel FromArgb(uint32_t p) {
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
            static_cast<uint8_t>(p >> 24)};
}

Pixel FromHex(const char* rrggbb) {
    const unsigned v = static_cast<unsigned>(std::stoul(rrggbb + 1, nullptr, 16));
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
            255};
}

class GalleryScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ContentRoots::Resolve("sprites/characters/Helium.json"))
            GTEST_SKIP() << "the sprite sheets were not built (CHIRP_BUILD_ART=OFF)";
        Time::SetFixedDelta(FRAME_SECONDS);
        Time::Reset();
        SortingLayers::SetNames({});
        Canvas::SetScreenSize({});
        // Sheets, clips and their textures belong to the display they were made on.
        SpriteSheet::ClearCache();
        Assets::Clear();
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<World>();
        display->Attach(*world);
        ASSERT_NO_THROW(SceneLoader::Load("scenes/Gallery"));
        for (int i = 0; i < FRAMES; ++i) world->Step();
        frame = display->CaptureFrame();
    }

    void TearDown() override {
        if (!display) return;
        display->Detach();
        world.reset();
        SpriteSheet::ClearCache();
        Assets::Clear();
        display.reset();
        Time::SetFixedDelta(0.0f);
    }

    template <class T>
    T* Get(const std::string& path) const {
        Node* n = world->FindNode(path);
        EXPECT_NE(n, nullptr) << path;
        T* c = n ? n->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return c;
    }

    // A UI element's rectangle in frame pixels: x right, y DOWN from the top edge.
    Rect PixelRect(const std::string& path) const {
        const auto c = RectTransform::Of(world->FindNode(path))->GetWorldCorners();
        return {c[0].x, static_cast<float>(frame.height) - c[2].y, c[2].x - c[0].x,
                c[2].y - c[0].y};
    }

    Pixel At(float x, float y) const { return frame.At(static_cast<int>(x), static_cast<int>(y)); }

    Vec3 ToPixel(Vec3 worldPoint) const { return Camera::main()->WorldToPixel(worldPoint); }

    // Length of the run of pixels near `colour` through (x, y), along a row or a column.
    int RunThrough(int x, int y, bool vertical, Pixel colour) const {
        int n = 0;
        for (int dir : {-1, 1})
            for (int s = dir > 0 ? 0 : 1;; ++s) {
                const int px = vertical ? x : x + dir * s, py = vertical ? y + dir * s : y;
                if (px < 0 || py < 0 || px >= frame.width || py >= frame.height) break;
                if (!Near(frame.At(px, py), colour, 40)) break;
                ++n;
            }
        return n;
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    FrameImage frame;
};

TEST_F(GalleryScene, BuildsWithAMainCameraAndTheRenderTextureCamera) {
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->node()->name(), "Main Camera");
    const auto* rt = Get<Camera>("Offstage/Camera");
    ASSERT_TRUE(rt && rt->targetTexture);
    EXPECT_EQ(rt->targetTexture->width(), 230);
    EXPECT_EQ(rt->targetTexture->height(), 132);
    EXPECT_EQ(Camera::AllCameras().front(), rt);  // drawn first: its picture is ready for the UI
}

// An opaque texel in the middle of a part's picture reaches the screen in its own colour: the
// part sits where its sheet says and nothing on a higher layer covers it.
TEST_F(GalleryScene, ACharacterPartShowsItsPictureAtItsCentre) {
    for (const char* path : {"Stage/Devil/body", "Stage/Helium/head"}) {
        SCOPED_TRACE(path);
        auto* r = Get<SpriteRenderer>(path);
        ASSERT_TRUE(r && r->sprite);
        const Sprite& s = *r->sprite;
        const auto& texels = s.texture()->softwarePixels();
        ASSERT_FALSE(texels.empty());
        const int tx = static_cast<int>(s.rect().x + s.rect().width / 2);
        const int ty = static_cast<int>(s.rect().y + s.rect().height / 2);
        const Pixel texel = FromArgb(texels[static_cast<size_t>(ty * s.texture()->width() + tx)]);
        ASSERT_EQ(texel.a, 255);
        Vec3 corners[4];
        r->GetWorldCorners(corners);
        const Vec3 centre = ToPixel((corners[0] + corners[2]) * 0.5f);
        EXPECT_TRUE(Near(At(centre.x, centre.y), texel, 24));
    }
}

TEST_F(GalleryScene, TheShadowLiesOnItsOwnLayerBelowTheCharacter) {
    auto* shadow = Get<SpriteRenderer>("Stage/Devil/shadow");
    auto* body = Get<SpriteRenderer>("Stage/Devil/body");
    auto* backdrop = Get<SpriteRenderer>("Stage/Backdrop");
    ASSERT_TRUE(shadow && body && backdrop);
    EXPECT_EQ(shadow->sortingLayerName(), "Shadows");
    EXPECT_LT(backdrop->sortingLayerIndex(), shadow->sortingLayerIndex());
    EXPECT_LT(shadow->sortingLayerIndex(), body->sortingLayerIndex());
    // The shadow's middle is drawn (dark) over the floor, not hidden under it.
    Vec3 c[4];
    shadow->GetWorldCorners(c);
    const Vec3 p = ToPixel((c[0] + c[2]) * 0.5f);
    const Pixel floor = FromHex("#DCE3F0");
    const Pixel seen = At(p.x, p.y + 4);
    EXPECT_LT(seen.r + seen.g + seen.b, floor.r + floor.g + floor.b - 60);
}

// Both quads carry the same 90 x 72 pixel picture: spun in the screen's plane it is at least as
// tall as it stands; tilted about x it is foreshortened by the cosine of its tilt.
TEST_F(GalleryScene, TheTiltedQuadIsShorterThanTheSpinningOne) {
    auto* tilted = Get<SpriteRenderer>("Stage/TiltedQuad");
    auto* spinning = Get<SpriteRenderer>("Stage/SpinningQuad");
    auto* tiltSpinner = Get<Spinner>("Stage/TiltedQuad");
    ASSERT_TRUE(tilted && spinning && tiltSpinner);
    const float standing = tilted->sprite->size().y * tilted->node()->localScale().y * 100.0f;
    ASSERT_NEAR(standing, 72.0f, 1.0f);

    auto measure = [&](SpriteRenderer* r, const char* colour) {
        Vec3 c[4];
        r->GetWorldCorners(c);
        const Vec3 p = ToPixel((c[0] + c[2]) * 0.5f);
        return RunThrough(static_cast<int>(p.x), static_cast<int>(p.y), true, FromHex(colour));
    };
    const int tiltedHeight = measure(tilted, "#22B5A5");
    const int spinningHeight = measure(spinning, "#FF8A3D");
    const float tilt = (30.0f + tiltSpinner->angle()) * 3.14159265f / 180.0f;
    EXPECT_GT(tiltSpinner->angle(), 0.0f);
    EXPECT_NEAR(tiltedHeight, standing * std::fabs(std::cos(tilt)), 3.0f);
    EXPECT_LT(tiltedHeight, standing - 10.0f);
    EXPECT_GE(spinningHeight, standing - 2.0f);
    EXPECT_GT(Get<Spinner>("Stage/SpinningQuad")->angle(), 0.0f);
}

TEST_F(GalleryScene, TheAnimatorTalksThroughTheMouthSprites) {
    auto* animator = Get<Animator>("Stage/Helium");
    auto* mouth = Get<SpriteRenderer>("Stage/Helium/head/Mouth");
    ASSERT_TRUE(animator && mouth);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Talk"));
    std::set<std::string> shapes;
    for (int i = 0; i < 12; ++i) {
        world->Step();
        ASSERT_TRUE(mouth->sprite);
        shapes.insert(mouth->sprite->name());
    }
    EXPECT_GE(shapes.size(), 4u);
    animator->SetBool("talking", false);
    world->Step();
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(GalleryScene, TheRawImageShowsWhatTheOffstageCameraFilms) {
    auto* raw = Get<RawImage>("Canvas/RenderCard/View");
    auto* cam = Get<Camera>("Offstage/Camera");
    ASSERT_TRUE(raw && cam);
    EXPECT_EQ(raw->texture, cam->targetTexture);
    const Rect r = PixelRect("Canvas/RenderCard/View");
    const Pixel clear = FromHex("#38336B");
    EXPECT_TRUE(Near(At(r.x + 3, r.y + 3), clear, 4));  // the camera's clear colour, corner
    std::set<uint32_t> colours;
    int robot = 0;  // pixels of neither the clear colour nor the spotlight
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            const Pixel p = frame.At(x, y);
            colours.insert(static_cast<uint32_t>(p.r << 16 | p.g << 8 | p.b));
            if (!Near(p, clear, 12) && !Near(p, FromHex("#4B4590"), 12)) ++robot;
        }
    EXPECT_GT(colours.size(), 30u);
    EXPECT_GT(robot, 1000);
}

// The grid's third row runs past the viewport's bottom edge: the same tile shows above the edge
// and is cut off below it.
TEST_F(GalleryScene, TheRectMaskClipsTheGrid) {
    const Rect view = PixelRect("Canvas/MaskCard/Viewport");
    const Rect tile = PixelRect("Canvas/MaskCard/Viewport/Grid/Tile6");
    ASSERT_LT(tile.y, view.yMax());
    ASSERT_GT(tile.yMax(), view.yMax() + 6);
    const Pixel colour = FromHex("#748FFC");
    EXPECT_TRUE(Near(At(tile.x + 4, view.yMax() - 3), colour, 8));
    EXPECT_EQ(At(tile.x + 4, view.yMax() + 2), CARD_WHITE);
    // The fourth row lies wholly below the viewport, past the card: nothing of it shows.
    const Rect hidden = PixelRect("Canvas/MaskCard/Viewport/Grid/Tile9");
    ASSERT_GT(hidden.y, view.yMax());
    EXPECT_TRUE(Near(At(hidden.x + 4, hidden.y + 4), FromHex("#E9EEF5"), 2));  // the page
}

TEST_F(GalleryScene, LabelsDrawTheirTextInsideTheirRects) {
    auto inked = [&](const std::string& path, Pixel background) {
        const Rect r = PixelRect(path);
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
                if (!Near(frame.At(x, y), background, 30)) ++n;
        return n;
    };
    EXPECT_GT(inked("Canvas/Controls/RichText/Label", CARD_WHITE), 800);
    EXPECT_GT(inked("Canvas/Controls/NameField/Placeholder", FromHex("#F3F5FA")), 300);
    EXPECT_GT(inked("Canvas/Header/Title", FromHex("#5B5FEF")), 1500);
    // The empty field's own text draws nothing.
    auto* field = Get<InputField>("Canvas/Controls/NameField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->text().empty());
    EXPECT_TRUE(Get<Label>("Canvas/Controls/NameField/Placeholder")->enabled());
}

TEST_F(GalleryScene, TheRichTextLinkIsHitWhereItIsDrawn) {
    auto* label = Get<Label>("Canvas/Controls/RichText/Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->Links(), std::vector<std::string>{"about"});
    const Label::Layout& layout = label->layout();
    const auto it = std::find_if(layout.fragments.begin(), layout.fragments.end(),
                                 [](const Label::Fragment& f) { return f.link == "about"; });
    ASSERT_NE(it, layout.fragments.end());
    const Vec3 centre = label->node()->TransformPoint(
        {it->rect.x + it->rect.width / 2, it->rect.y + it->rect.height / 2, 0});
    EXPECT_EQ(label->LinkAt(centre.xy()), std::optional<std::string>("about"));
    // Drawn in the link colour there (the glyphs or their underline, somewhere in the rect).
    const float top = static_cast<float>(frame.height) - centre.y;
    int linkPixels = 0;
    for (int dy = -12; dy <= 12; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            if (Near(At(centre.x + dx, top + dy), FromHex("#5B5FEF"), 40)) ++linkPixels;
    EXPECT_GT(linkPixels, 20);
}

TEST_F(GalleryScene, ControlsShowTheirAuthoredState) {
    auto* toggle = Get<Toggle>("Canvas/Controls/ButtonRow/SoundToggle");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(Get<Image>("Canvas/Controls/ButtonRow/SoundToggle/Box/Check")->enabled());

    // The progress bar is filled to 65 %: green well inside, the track's grey past the fill.
    const Rect track = PixelRect("Canvas/Controls/Progress/Track");
    const float mid = track.y + track.height / 2;
    EXPECT_TRUE(Near(At(track.x + track.width * 0.4f, mid), FromHex("#37B24D"), 10));
    EXPECT_TRUE(Near(At(track.x + track.width * 0.85f, mid), FromHex("#DCE1EC"), 10));
}

// The press demo holds a finger on the button: its ripple (white over the button) grows from the
// pressed middle, so the button there reads lighter than its own colour, pressed or not.
TEST_F(GalleryScene, ThePressedButtonShowsItsRipple) {
    auto* effect = Get<Wendor::UiRippleEffect>("Canvas/Controls/ButtonRow/PlayButton");
    ASSERT_TRUE(effect);
    EXPECT_TRUE(Get<PressDemo>("Canvas/Controls/ButtonRow/PlayButton")->isPressing());
    ASSERT_EQ(effect->rippleCount(), Wendor::UiRippleEffect::RIPPLE_COUNT);
    ASSERT_EQ(effect->currentRippleIndex(), 0);
    EXPECT_TRUE(effect->GetRipple(0)->node()->activeInHierarchy());
    for (int i = 0; i < 2; ++i) world->Step();  // 0.15 s after the press
    frame = display->CaptureFrame();
    const Rect b = PixelRect("Canvas/Controls/ButtonRow/PlayButton");
    const Pixel middle = At(b.x + b.width / 2, b.y + 10);  // above the label's text
    const Pixel button = FromHex("#5B5FEF");
    EXPECT_GT(middle.r + middle.g + middle.b, button.r + button.g + button.b + 40);
}

}  // namespace
