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
