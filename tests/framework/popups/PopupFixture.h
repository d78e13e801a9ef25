#pragma once
// A headless world with an 800 x 600 canvas, a template pool and a popup manager whose popups go
// into the full-screen rectangle "Canvas/Popups", dimmed by the shipped overlay template. Frames
// are 1/60 s.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "framework/pool/TemplatePool.h"
#include "framework/ui/popups/PopupManager.h"

namespace popuptest {

using namespace engine;
using Wendor::PopupManager;

inline constexpr float FRAME = 1.0f / 60.0f;

// Test programs link the libraries as archives: naming each UI type's field table keeps the
// object file that registers it, so the shipped templates can name them.
[[maybe_unused]] inline const void* const UI_TYPES_LINKED[] = {
    reinterpret_cast<const void*>(&RectTransform::Describe),
    reinterpret_cast<const void*>(&CanvasGroup::Describe),
    reinterpret_cast<const void*>(&Canvas::Describe),
    reinterpret_cast<const void*>(&Image::Describe),
    reinterpret_cast<const void*>(&Label::Describe),
    reinterpret_cast<const void*>(&Button::Describe),
    reinterpret_cast<const void*>(&Toggle::Describe),
};

class PopupFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const void* linked : UI_TYPES_LINKED) ASSERT_NE(linked, nullptr);
        Time::SetFixedDelta(FRAME);
        Time::Reset();
        SortingLayers::SetNames({"Default", "UI"});
        Canvas::SetScreenSize({800, 600});
        Assets::Clear();
        ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
        Input::Install(world);

        Node* canvasNode = Node::Create("Canvas");
        canvasNode->AddComponent<Canvas>()->UpdateLayout();
        popups = Stretched("Popups", canvasNode);
        Node::Create("Pool")->AddComponent<Wendor::TemplatePool>();

        Node* m = Node::Create("PopupManager");
        m->SetActive(false);
        manager = m->AddComponent<PopupManager>();
        manager->parentRect = popups;
        manager->overlayPanelTemplate = Load("templates/ui/PopupOverlay");
        ConfigureManager(*manager);
        m->SetActive(true);
    }
    void TearDown() override {
        Canvas::SetScreenSize({});
        SortingLayers::SetNames({});
        ContentRoots::SetRoots({});
        Assets::Clear();
        Time::SetFixedDelta(0.0f);
    }
    virtual void ConfigureManager(PopupManager&) {}

    static TemplateHandle Load(const std::string& path) {
        auto t = Assets::Load<Template>(path).get();
        EXPECT_TRUE(t) << path;
        return t;
    }
    static RectTransform* Stretched(const std::string& name, Node* parent) {
        auto* rt = RectTransform::Of(Node::Create(name, parent));
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        return rt;
    }
    // A panel of `size` with an image and a centred 40 x 40 child image, inactive.
    static Node* MakePanel(const std::string& name, Node* parent, Vec2 size = {200, 100}) {
        Node* n = Node::Create(name, parent);
        n->SetActive(false);
        RectTransform::Of(n)->SetSizeDelta(size);
        n->AddComponent<CanvasGroup>();
        n->AddComponent<Image>();
        Node* child = Node::Create("Child", n);
        RectTransform::Of(child)->SetSizeDelta({40, 40});
        child->AddComponent<Image>();
        return n;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step();
    }
    // Enough frames for `seconds` of animation (plus the tween's starting step).
    void StepSeconds(float seconds) { Step(static_cast<int>(std::ceil(seconds / FRAME)) + 2); }

    std::vector<Node*> Children(Node* parent) const {
        std::vector<Node*> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->GetChild(i));
        return out;
    }
    // The sibling order of the active children of the popup parent.
    std::vector<std::string> ActiveOrder() const {
        std::vector<std::string> out;
        for (Node* n : Children(popups->node()))
            if (n->activeSelf()) out.push_back(n->name());
        return out;
    }
    Node* overlayNode() const { return manager->overlay()->node(); }

    World world;
    RectTransform* popups = nullptr;
    PopupManager* manager = nullptr;
};

}  // namespace popuptest
