// One frame (update + software rendering at 540 x 960, headless) of 150 sprites: character-like
// parts of 40..120 px, one in five scaled, on three layers, in four mixes:
//   opaque  untinted and opaque
//   alpha   half of them at alpha 0.8
//   tinted  half of them tinted, every fourth also at alpha 0.8
//   tilted  as alpha, and one in ten tilted in 3D (drawn as triangles)
// each drawn by the engine's own rasterizer ("own") and by SDL's software renderer ("sdl").
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {

std::shared_ptr<engine::Texture> Picture(int w, int h, uint8_t shade) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, 255 - shade, 128, 255));
    // A transparent corner, as trimmed art has.
    SDL_Rect corner{0, 0, w / 4, h / 4};
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, 0, 0, 0, 0));
    auto t = engine::Texture::FromSurface(s);
    SDL_FreeSurface(s);
    return t;
}

enum Mix { OPAQUE, ALPHA, TINTED, TILTED };

void BM_Frame150Sprites(benchmark::State& state) {
    const auto mix = static_cast<Mix>(state.range(0));
    const bool own = state.range(1) != 0;
    engine::Time::Reset();
    engine::Time::SetFixedDelta(1.0f / 60.0f);
    engine::Display display({engine::DisplayOptions::Mode::Headless, 540, 960});
    display.sceneRenderer().SetOwnRasterizer(own);
    engine::World world;
    display.Attach(world);
    auto* cam = engine::Node::Create("cam")->AddComponent<engine::Camera>();
    cam->node()->SetPosition({0, 0, -10});
    cam->orthographicSize = 4.8f;
    std::vector<std::shared_ptr<engine::Texture>> textures;
    for (int i = 0; i < 12; ++i) textures.push_back(Picture(40 + 7 * i, 120 - 6 * i, uint8_t(i * 20)));
    const char* layers[3] = {"Background", "Default", "Characters"};
    for (int i = 0; i < 150; ++i) {
        engine::Node* n = engine::Node::Create("s" + std::to_string(i));
        n->SetPosition({-2.4f + 0.032f * float(i % 150), -4.2f + 0.056f * float(i), 0});
        if (i % 5 == 0) n->SetLocalScale({1.3f, 1.3f, 1});
        if (mix == TILTED && i % 10 == 0) n->SetLocalEulerAngles({30, 0, 15});
        auto* r = n->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Create(textures[size_t(i) % textures.size()]);
        r->SetSortingLayerName(layers[i % 3]);
        r->sortingOrder = i % 7;
        if ((mix == ALPHA || mix == TILTED) && i % 2) r->color = engine::Color{1, 1, 1, 0.8f};
        if (mix == TINTED && i % 2) r->color = engine::Color{1, 0.6f, 0.4f, i % 4 == 1 ? 0.8f : 1.0f};
    }
    for (auto _ : state) world.Step();
    static const char* NAMES[] = {"opaque", "alpha", "tinted", "tilted"};
    state.SetLabel(std::string(NAMES[mix]) + (own ? " own" : " sdl"));
    state.counters["items"] = display.sceneRenderer().lastStats().items;
    state.counters["batches"] = display.sceneRenderer().lastStats().batches;
    state.counters["copies"] = display.sceneRenderer().lastStats().copies;
    engine::Time::SetFixedDelta(0);
}
BENCHMARK(BM_Frame150Sprites)
    ->ArgsProduct({{OPAQUE, ALPHA, TINTED, TILTED}, {1, 0}})
    ->ArgNames({"mix", "own"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
