// The UI drawn into a headless frame: images, fills, masks, groups and labels where they belong.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using Pixel = FrameImage::Pixel;

namespace {

constexpr Pixel GREY{40, 40, 40, 255};
constexpr Pixel RED{255, 0, 0, 255};
constexpr Pixel GREEN{0, 255, 0, 255};
constexpr Pixel BLUE{0, 0, 255, 255};

class UiScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        SortingLayers::SetNames({});
        Canvas::SetScreenSize({});  // follow the display's frame
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<World>();
        display->Attach(*world);
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->isMainCamera = true;
        c->backgroundColor = Color::FromBytes(GREY.r, GREY.g, GREY.b);
        canvas = Node::Create("Canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        display->Detach();
        world.reset();
        display.reset();
    }
    // An image centred at a screen pixel (x right, y DOWN from the top, as the frame reads).
    Image* AddImage(const char* name, Color c, int x, int y, int w, int h, Node* parent = nullptr) {
        Node* n = Node::Create(name, parent ? parent : canvas->node());
        auto* rt = RectTransform::Of(n);
        rt->SetSizeDelta({static_cast<float>(w), static_cast<float>(h)});
        const Vec3 world{static_cast<float>(x), 960.0f - static_cast<float>(y), 0};
        n->SetPosition(world);
        auto* img = n->AddComponent<Image>();
        img->color = c;
        return img;
    }
    FrameImage Frame() {
        world->Step();
        return display->CaptureFrame();
    }
    static int Brightness(Pixel p) { return p.r + p.g + p.b; }

    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(UiScreenshot, ImagesDrawTheirColourOverTheWorld) {
    AddImage("Red", Color::FromBytes(255, 0, 0), 100, 100, 80, 60);
    // A textured image: a blue sprite tinted by white.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    Image* blue = AddImage("Blue", Color::White(), 300, 100, 40, 40);
    blue->sprite = Sprite::Create(Texture::FromSurface(s, "blue"));
    SDL_FreeSurface(s);
    // A 40 x 20 picture kept in proportion inside a 100 x 100 rect: 100 x 50, centred.
    SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(wide, nullptr, SDL_MapRGBA(wide->format, 0, 0, 255, 255));
    Image* kept = AddImage("Kept", Color::White(), 300, 300, 100, 100);
    kept->sprite = Sprite::Create(Texture::FromSurface(wide, "wide"));
    kept->preserveAspect = true;
    SDL_FreeSurface(wide);
    FrameImage f = Frame();
    EXPECT_EQ(f.At(300, 300), BLUE);
    EXPECT_EQ(f.At(252, 322), BLUE);
    EXPECT_EQ(f.At(300, 330), GREY) << "outside the kept proportion";
    EXPECT_EQ(f.At(100, 100), RED);
    EXPECT_EQ(f.At(61, 71), RED);
    EXPECT_EQ(f.At(150, 100), GREY);
    EXPECT_EQ(f.At(300, 100), BLUE);
}

TEST_F(UiScreenshot, MaskClipsChildrenAndGroupsFade) {
    Image* viewport = AddImage("Viewport", Color::FromBytes(0, 0, 255), 270, 400, 100, 100);
    viewport->node()->AddComponent<RectMask>();
    AddImage("Wide", Color::FromBytes(0, 255, 0), 270, 400, 300, 40, viewport->node());
    Image* hidden = AddImage("Hidden", Color::FromBytes(255, 0, 0), 270, 700, 50, 50);
    hidden->node()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    Image* half = AddImage("Half", Color::FromBytes(255, 0, 0), 100, 700, 50, 50);
    half->node()->AddComponent<CanvasGroup>()->alpha = 0.5f;

    FrameImage f = Frame();
    EXPECT_EQ(f.At(270, 400), GREEN);
    EXPECT_EQ(f.At(270, 370), BLUE);  // the viewport above the green strip
    EXPECT_EQ(f.At(400, 400), GREY);  // the strip outside the mask is not drawn
    EXPECT_EQ(f.At(150, 400), GREY);
    EXPECT_EQ(f.At(270, 700), GREY);  // alpha 0
    const Pixel p = f.At(100, 700);
    EXPECT_NEAR(p.r, (255 + 40) / 2, 3);
    EXPECT_NEAR(p.g, 40 / 2, 3);
}

// Everything drawable under a mask is clipped to it, on both draw paths (the own rasterizer and
// SDL's renderer): a sprite image (drawn as a texture copy), a plain one (triangles), a raw image
// and a label; a mask inside a mask clips to the intersection of the two.
class UiMaskScreenshot : public UiScreenshot, public ::testing::WithParamInterface<bool> {};

TEST_P(UiMaskScreenshot, EveryGraphicUnderAMaskIsClippedToItAndNestedMasksIntersect) {
    display->sceneRenderer().SetOwnRasterizer(GetParam());
    auto solid = [](Pixel p, const char* name) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, p.r, p.g, p.b, p.a));
        auto t = Texture::FromSurface(s, name);
        SDL_FreeSurface(s);
        return t;
    };
    // The mask spans x 170..370, y 300..500 (from the top); it draws nothing itself.
    Node* mask = Node::Create("Mask", canvas->node());
    RectTransform::Of(mask)->SetSizeDelta({200, 200});
    mask->SetPosition({270, 960 - 400, 0});
    mask->AddComponent<RectMask>();
    // Strips twice as wide as the mask, each reaching past both side edges.
    Image* sprite = AddImage("Sprite", Color::White(), 270, 330, 400, 30, mask);
    sprite->sprite = Sprite::Create(solid(BLUE, "blue"));
    AddImage("Plain", Color::FromBytes(255, 0, 0), 270, 380, 400, 30, mask);
    Node* rawNode = Node::Create("Raw", mask);
    RectTransform::Of(rawNode)->SetSizeDelta({400, 30});
    rawNode->SetPosition({270, 960 - 430, 0});
    rawNode->AddComponent<RawImage>()->texture = solid(GREEN, "green");
    Node* labelNode = Node::Create("Label", mask);
    RectTransform::Of(labelNode)->SetSizeDelta({500, 50});
    labelNode->SetPosition({270, 960 - 475, 0});
    auto* label = labelNode->AddComponent<Label>();
    label->text = "<b>HHHHHHHHHHHHHHHHHHHHHHHHHHHH</b>";
    label->fontSize = 30;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color::White();
    // A second mask over the first one's top-right corner and past it: x 320..420, y 250..350;
    // its square child shows only in the overlap, x 320..370, y 300..350.
    Node* inner = Node::Create("Inner", mask);
    RectTransform::Of(inner)->SetSizeDelta({100, 100});
    inner->SetPosition({370, 960 - 300, 0});
    inner->AddComponent<RectMask>();
    AddImage("Square", Color::FromBytes(255, 255, 0), 370, 300, 300, 300, inner);
    const Pixel YELLOW{255, 255, 0, 255};

    const FrameImage f = Frame();
    struct Probe {
        int x, y;
        Pixel expected;
        const char* what;
    };
    for (const Probe& p : std::initializer_list<Probe>{
             {180, 330, BLUE, "sprite inside"},
             {300, 330, BLUE, "sprite inside, below the inner mask"},
             {160, 330, GREY, "sprite left of the mask"},
             {380, 330, GREY, "sprite right of the mask"},
             {180, 380, RED, "plain inside"},
             {365, 380, RED, "plain inside at the right edge"},
             {165, 380, GREY, "plain left of the mask"},
             {375, 380, GREY, "plain right of the mask"},
             {180, 430, GREEN, "raw inside"},
             {160, 430, GREY, "raw left of the mask"},
             {380, 430, GREY, "raw right of the mask"},
             {330, 310, YELLOW, "nested: in both masks"},
             {360, 345, YELLOW, "nested: in both masks, near the corner"},
             {330, 290, GREY, "nested: in the inner mask only (above the outer)"},
             {390, 320, GREY, "nested: in the inner mask only (right of the outer)"},
             {310, 305, GREY, "nested: in the outer mask only"},
             {330, 360, GREY, "nested: below the inner mask"},
         })
        EXPECT_EQ(f.At(p.x, p.y), p.expected) << p.what;
    int inked = 0, outside = 0;
    for (int y = 450; y < 500; ++y)
        for (int x = 0; x < 540; ++x)
            if (Brightness(f.At(x, y)) > 600) (x >= 170 && x < 370 ? inked : outside)++;
    EXPECT_GT(inked, 500) << "the label's glyphs inside the mask";
    EXPECT_EQ(outside, 0) << "nothing of the label past the mask's sides";

    // Scrolled half out of the mask, a strip shows only its part inside it.
    sprite->node()->SetPosition({270, 960 - 295, 0});  // y 280..310
    const FrameImage g = Frame();
    EXPECT_EQ(g.At(200, 305), BLUE);
    EXPECT_EQ(g.At(200, 295), GREY);
}

INSTANTIATE_TEST_SUITE_P(DrawPaths, UiMaskScreenshot, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "OwnRasterizer" : "SdlRenderer"; });

TEST_F(UiScreenshot, FilledImagesShowOnlyTheirPart) {
    Image* bar = AddImage("Bar", Color::FromBytes(0, 255, 0), 270, 200, 200, 20);
    bar->type = Image::Type::Filled;
    bar->fillMethod = Image::FillMethod::Horizontal;
    bar->fillAmount = 0.25f;
    Image* pie = AddImage("Pie", Color::FromBytes(255, 0, 0), 270, 500, 100, 100);
    pie->type = Image::Type::Filled;
    pie->fillMethod = Image::FillMethod::Radial360;
    pie->fillOrigin = Image::RadialTop;
    pie->fillAmount = 0.25f;  // clockwise from the top: the upper-right quarter
    FrameImage f = Frame();
    EXPECT_EQ(f.At(180, 200), GREEN);
    EXPECT_EQ(f.At(260, 200), GREY);
    EXPECT_EQ(f.At(300, 470), RED);   // upper right
    EXPECT_EQ(f.At(240, 470), GREY);  // upper left
    EXPECT_EQ(f.At(300, 530), GREY);  // lower right
}

TEST_F(UiScreenshot, LabelTextIsDrawnInsideTheLabel) {
    Node* n = Node::Create("Label", canvas->node());
    auto* rt = RectTransform::Of(n);
    rt->SetSizeDelta({300, 60});
    n->SetPosition({270, 960 - 300, 0});  // spans x 120..420, y 270..330 from the top
    auto* label = n->AddComponent<Label>();
    label->text = "<b>HHHHHHHH</b>";
    label->fontSize = 40;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color::White();
    FrameImage f = Frame();
    int bright = 0, outside = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 100; x < 440; ++x) {
            const bool inside = x >= 120 && x < 420 && y >= 270 && y < 330;
            if (Brightness(f.At(x, y)) > 600) (inside ? bright : outside)++;
        }
    EXPECT_GT(bright, 500) << "glyph pixels inside the label";
    EXPECT_EQ(outside, 0) << "nothing drawn outside it";

    // An outline darkens pixels around the glyphs; a red colour tints them.
    label->color = Color::FromBytes(255, 0, 0);
    n->AddComponent<Outline>()->effectColor = Color::FromBytes(0, 0, 255);
    f = Frame();
    int red = 0, blue = 0;
    for (int y = 270; y < 330; ++y)
        for (int x = 120; x < 420; ++x) {
            const Pixel p = f.At(x, y);
            if (p.r > 200 && p.g < 60 && p.b < 60) ++red;
            if (p.b > 200 && p.r < 60) ++blue;
        }
    EXPECT_GT(red, 300);
    EXPECT_GT(blue, 50);
}

TEST_F(UiScreenshot, SdlMouseEventsFromTheDisplayClickButtons) {
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    Image* img = AddImage("Button", Color::White(), 270, 100, 120, 50);
    int clicks = 0;
    img->node()->AddComponent<Button>()->onClick.Add([&] { ++clicks; });
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(Display::Current()->window());
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, 270, 100);  // window pixels, y down: on the button
    push(SDL_MOUSEBUTTONUP, 272, 102);
    world->Step();
    EXPECT_EQ(clicks, 1);
    push(SDL_MOUSEBUTTONDOWN, 270, 100);
    push(SDL_MOUSEBUTTONUP, 270, 600);  // released far below it
    world->Step();
    EXPECT_EQ(clicks, 1);
}
