/*
 * Gives UI tests a fresh world with fixed time steps, known sorting layers and a fixed screen
 * size. The time, layer and screen settings are static and outlive a test, so the fixture sets
 * them before each one and puts them back afterwards. Derived fixtures that override SetUp must
 * call this one first, then build their tree from a canvas down.
 */
#pragma once
// A world with a 800 x 600 screen and helpers to build small UI trees.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

using namespace engine;

class UiWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        SortingLayers::SetNames({"Default", "UI", "Popups"});
        Canvas::SetScreenSize({800, 600});
    }
    void TearDown() override {
        Canvas::SetScreenSize({});
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
    }

    Canvas* MakeCanvas(const std::string& name, const std::string& layer = "Default",
                       int order = 0) {
        Node* n = Node::Create(name);
        auto* c = n->AddComponent<Canvas>();
        c->sortingLayerName = layer;
        c->sortingOrder = order;
        // Lays the canvas out at once, so callers can place children without stepping the world
        // first.
        c->UpdateLayout();
        return c;
    }
    // A child rect with fixed anchors at the parent's centre: `centre` relative to it.
    static RectTransform* MakeRect(const std::string& name, Node* parent, Vec2 centre, Vec2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = RectTransform::Of(n);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(centre);
        return rt;
    }
    static Image* MakeImage(const std::string& name, Node* parent, Vec2 centre, Vec2 size) {
        RectTransform* rt = MakeRect(name, parent, centre, size);
        return rt->node()->AddComponent<Image>();
    }

    // Being a member, the world exists before SetUp runs and is destroyed only after TearDown.
    World world;
};

}  // namespace uitest
