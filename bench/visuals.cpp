// The visual toolbox's costs (headless, software renderer, 540 x 960):
//   PaintBackground   the day's gradient written into the background texture (once per start
//                     or resume), at the made texture's size and at full screen size
//   FrameWithMask     a frame of 40 character-like sprites over a background, with the
//                     invisibility mask off (0) or fading (1): the mask camera's extra pass
//   FrameWithOutline  the same frame with the centred character's two outlined parts (0: off,
//                     1: 8 copies each)
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "app/characters/effects/InvisibilityMaskWithCamera.h"
#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "engine/assets/ContentRoots.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "framework/sprites/SpriteOutline.h"
#include "framework/sprites/SpriteOutlineManager.h"

namespace {

// Makes a one-colour opaque picture with a transparent top-left corner, so a sprite built from it
// has both kinds of pixel. SDL_FillRect overwrites instead of blending, which is why filling with
// alpha 0 clears the corner. For 60 x 120 the corner is 15 x 30. The surface is freed here, so the
// caller owns only the texture.
std::shared_ptr<engine::Texture> Picture(int w, int h, uint8_t shade) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, 255 - shade, 128, 255));
    SDL_Rect corner{0, 0, w / 4, h / 4};
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    auto t = engine::Texture::FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

void BM_PaintBackground(benchmark::State& state) {
    const int h = static_cast<int>(state.range(0));
    // Portrait 9:16 in whole numbers: a height of 320 gives 180 wide, 960 gives 540.
    const int w = h * 9 / 16;
    // Declared before the texture, so it is destroyed after it.
    engine::Display display({engine::DisplayOptions::Mode::Headless, 540, 960});
    auto tex = engine::Texture::CreateWritable(w, h);
    const BackgroundSpriteThemer::ColorGradient g{{1, 0.95f, 0.86f, 1}, {0.96f, 0.64f, 0.36f, 1}};
    for (auto _ : state) {
        // The timed part covers both computing the gradient's pixels and handing them to the
        // texture.
        tex->SetPixels(BackgroundSpriteThemer::PaintPixels(g, w, h));
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_PaintBackground)->Arg(320)->Arg(960)->Unit(benchmark::kMillisecond);

// A lineup-like scene: background, 40 parts of five characters, a canvas.
struct Scene {
    // The display member is declared before the world, so it is built first and destroyed last.
    // Attach has to wait for this body, when both exist.
    Scene() : display({engine::DisplayOptions::Mode::Headless, 540, 960}) {
        engine::Time::Reset();
        // A fixed step makes simulated time advance by 1/60 s per frame however long a frame
        // really takes, so runs stay comparable.
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        display.Attach(world);
        auto* cam = engine::Node::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->node()->SetPosition({0, 0, -10});
        cam->orthographicSize = 4.8f;
        cam->isMainCamera = true;
        engine::Node* bg = engine::Node::Create("Background");
        bg->SetPosition({0, 0, 10});
        auto* bgr = bg->AddComponent<engine::SpriteRenderer>();
        // 320 pixels divided by the last argument gives 9.6, twice the camera's orthographicSize
        // of 4.8.
        bgr->sprite = engine::Sprite::Create(Picture(180, 320, 200), {0.5f, 0.5f}, 320.0f / 9.6f);
        bgr->SetSortingLayerName("Background");
        for (int c = 0; c < 5; ++c) {
            engine::Node* ch = engine::Node::Create("c" + std::to_string(c));
            // x runs from -4.6 to 4.6 in steps of 2.3, so index 2 lands at 0. Both frame
            // benchmarks take characters[2] as the centred one; changing the count or spacing
            // breaks that.
            ch->SetPosition({-4.6f + 2.3f * float(c), -2.5f, 0});
            characters.push_back(ch);
            for (int i = 0; i < 8; ++i) {
                engine::Node* part = engine::Node::Create("p" + std::to_string(i), ch);
                part->SetLocalPosition({0.1f * float(i % 3), 0.4f * float(i), 0});
                auto* r = part->AddComponent<engine::SpriteRenderer>();
                // Sizes go from 60 x 120 (i = 0) to 130 x 64 (i = 7), and the shade reaches 210,
                // which still fits a byte. Each part gets a texture of its own, 40 in total.
                r->sprite =
                    engine::Sprite::Create(Picture(60 + 10 * i, 120 - 8 * i, uint8_t(i * 30)));
                r->SetSortingLayerName("Characters");
                r->sortingOrder = i;
            }
        }
        engine::Node* canvas = engine::Node::Create("Canvas");
        engine::RectTransform::Of(canvas);
        canvas->AddComponent<engine::Canvas>();
        world.Step();
    }
    // Runs before the members are destroyed, so the world is still alive while the display lets go
    // of it.
    ~Scene() { display.Detach(); }
    engine::Display display;
    engine::World world;
    std::vector<engine::Node*> characters;
};

void BM_FrameWithMask(benchmark::State& state) {
    engine::ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
    Scene scene;
    engine::Node* centre = scene.characters[2];
    // The node stays inactive while the mask is added and set up, so it is switched on with its
    // size, offset and visibility already in place.
    centre->SetActive(false);
    auto* mask = centre->AddComponent<InvisibilityMaskWithCamera>();
    mask->size = {2.6f, 3.8f};
    mask->offset = {0, 1.6f};
    mask->visibility = state.range(0) ? 0.5f : 1.0f;
    centre->SetActive(true);
    // One untimed step keeps the first frame with the mask out of the measurement.
    scene.world.Step();
    for (auto _ : state) scene.world.Step();
    // The roots are global, so they are emptied again for whatever benchmark runs next.
    engine::ContentRoots::SetRoots({});
}
BENCHMARK(BM_FrameWithMask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameWithOutline(benchmark::State& state) {
    Scene scene;
    engine::Node* m = engine::Node::Create("Outlines");
    // Inactive until the material is assigned, as with the mask above.
    m->SetActive(false);
    auto* manager = m->AddComponent<Wendor::SpriteOutlineManager>();
    auto mat = std::make_shared<engine::Material>();
    mat->fill = engine::Material::Fill::Silhouette;
    manager->material = mat;
    m->SetActive(true);
    for (int i : {0, 1}) {
        engine::Node* part = scene.characters[2]->GetChild(i);
        auto* o = part->AddComponent<Wendor::SpriteOutline>();
        // The component is added in both cases, so argument 0 measures parts that carry an outline
        // component but do not show it.
        if (state.range(0)) o->ShowOutline();
    }
    scene.world.Step();
    for (auto _ : state) scene.world.Step();
}
BENCHMARK(BM_FrameWithOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
