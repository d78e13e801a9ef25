#pragma once
// A headless 800 x 600 UI world stepped at 60 frames a second, with helpers for rectangles and
// pictures of a given pixel size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace toolbartest {

using namespace engine;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        SortingLayers::SetNames({"Default", "UI"});
        Canvas::SetScreenSize({800, 600});
        world = std::make_unique<World>();
        Node* c = Node::Create("Canvas");
        canvas = c->AddComponent<Canvas>();
        canvas->UpdateLayout();
    }
    void TearDown() override {
        world.reset();
        display.reset();
        Canvas::SetScreenSize({});
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
    }

    // A rect centred on its anchors at the parent's centre (or `anchor`), with a pivot.
    static RectTransform* MakeRect(const std::string& name, Node* parent, Vec2 pos, Vec2 size,
                                   Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
        Node* n = Node::Create(name, parent);
        auto* rt = RectTransform::Of(n);
        rt->SetAnchors(anchor, anchor);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    // A picture of w x h pixels at 100 pixels per unit (one canvas unit per pixel).
    std::shared_ptr<Sprite> MakeSprite(int w, int h) {
        if (!display)
            display =
                std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 64, 64});
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        auto sprite = Sprite::Create(Texture::FromSurface(s, "test"));
        SDL_FreeSurface(s);
        return sprite;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
};

}  // namespace toolbartest
