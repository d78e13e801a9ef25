/*
 * Gives link and control tests a fresh world with a canvas, and undoes the process-wide settings
 * afterwards. A derived SetUp must call this one first, because it places its nodes under canvas.
 * Tap feeds the event system directly and takes effect without a frame, whereas Frames steps the
 * world for components that register or draw per frame. Requests to open an address end up in
 * opened.
 */
#pragma once
// A headless 800 x 600 UI world with an event system, stepped at 60 frames a second; pictures
// of a given pixel size; every address the platform would open is recorded instead.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace linkstest {

using namespace engine;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        SortingLayers::SetNames({"Default", "UI"});
        Canvas::SetScreenSize({800, 600});
        // The callback captures this fixture, so TearDown has to remove it. Returning true makes
        // the request count as opened.
        Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        world = std::make_unique<World>();
        Node* c = Node::Create("Canvas");
        canvas = c->AddComponent<Canvas>();
        canvas->UpdateLayout();
        Node* es = Node::Create("EventSystem");
        events = es->AddComponent<EventSystem>();
        // Pointer events then come from Tap and not from the display.
        events->listenToDisplay = false;
    }
    void TearDown() override {
        // The world goes first, so its components are destroyed while the display still exists.
        world.reset();
        display.reset();
        Application::SetUrlOpener(nullptr);
        Canvas::SetScreenSize({});
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
    }

    static RectTransform* MakeRect(const std::string& name, Node* parent, Vec2 pos, Vec2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = RectTransform::Of(n);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    // A picture of w x h pixels at 100 pixels per unit.
    std::shared_ptr<Sprite> MakeSprite(int w, int h) {
        // Created on first use, so tests without pictures run without a display.
        if (!display)
            display =
                std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 64, 64});
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        auto sprite = Sprite::Create(Texture::FromSurface(s, "test"));
        SDL_FreeSurface(s);
        return sprite;
    }

    // Down and Up at the same point, on the same pointer, make up one click.
    void Tap(Vec2 screenPoint) {
        events->ProcessPointer(PointerEventData::MOUSE, screenPoint, PointerAction::Down);
        events->ProcessPointer(PointerEventData::MOUSE, screenPoint, PointerAction::Up);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
    std::vector<std::string> opened;
};

}  // namespace linkstest
