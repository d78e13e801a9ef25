#pragma once
// A headless display, a world and a main camera that maps one world unit to 100 pixels
// (540 x 960 frame, orthographic size 4.8), with helpers to place solid sprites and read pixels.
#include <gtest/gtest.h>

#include <memory>

#include <SDL.h>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace rendertest {

using engine::Color;
using engine::FrameImage;
using Pixel = engine::FrameImage::Pixel;

constexpr Pixel RED{255, 0, 0, 255};
constexpr Pixel GREEN{0, 255, 0, 255};
constexpr Pixel BLUE{0, 0, 255, 255};
constexpr Pixel GREY{40, 40, 40, 255};  // the camera's clear colour

// A texture of one colour.
inline std::shared_ptr<engine::Texture> SolidTexture(int w, int h, Pixel p) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, p.r, p.g, p.b, p.a));
    auto t = engine::Texture::FromSurface(s, "solid");
    SDL_FreeSurface(s);
    return t;
}

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::SortingLayers::SetNames({});  // the project list
        engine::Screen::SetSimulatedInsets({});
        display = std::make_unique<engine::Display>(
            engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<engine::World>();
        display->Attach(*world);
        engine::Node* camNode = engine::Node::Create("Main Camera");
        camNode->SetPosition({0, 0, -10});
        camera = camNode->AddComponent<engine::Camera>();
        camera->orthographicSize = 4.8f;
        camera->isMainCamera = true;
        camera->backgroundColor = Color::FromBytes(GREY.r, GREY.g, GREY.b);
    }

    void TearDown() override {
        display->Detach();
        world.reset();
        display.reset();
    }

    // A sprite of w x h pixels (100 pixels per unit) at a world position.
    engine::SpriteRenderer* AddSprite(const std::string& name, Pixel colour, engine::Vec3 pos,
                                      int w = 100, int h = 100, engine::Node* parent = nullptr) {
        engine::Node* n = engine::Node::Create(name, parent);
        n->SetPosition(pos);
        auto* r = n->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Create(SolidTexture(w, h, colour));
        return r;
    }

    FrameImage Frame() {
        world->Step();
        return display->CaptureFrame();
    }

    // Pixel under a world point, as the main camera draws it.
    static Pixel At(const FrameImage& f, engine::Camera* cam, engine::Vec3 world) {
        const engine::Vec3 p = cam->WorldToPixel(world);
        return f.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::World> world;
    engine::Camera* camera = nullptr;
};

}  // namespace rendertest
