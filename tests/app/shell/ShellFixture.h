#pragma once
// A headless app world of 540 x 960 pixels seen by a camera of orthographic size 4.8 (100 pixels
// per world unit, canvases at scale 1, so one layer unit is 0.01 world units), stepped 1/8 s a
// frame. Under "Scenes": "_CommonScene" (a 100 x 100 pixel background), screens with and without
// a toolbar, built as authored (inactive, "Canvas" with a ChirpPuppetCanvas, "Content"), and the
// app's navigator created after them. A snack bar sits on its own canvas. SetUpAppWorld is the
// part the screens' fixture builds on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/services/AdvertisingService.h"
#include "app/shell/ChirpPuppetCanvas.h"
#include "app/shell/ChirpPuppetSceneManager.h"
#include "app/shell/ChirpPuppetSceneScript.h"
#include "app/shell/CommonScene.h"
#include "app/ui/snackbar/SnackBar.h"
#include "app/ui/toolbar/ToolBar.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/logging/Logger.h"

namespace shelltest {

using namespace engine;

inline constexpr float DT = 0.125f;
inline constexpr float TOOLBAR_HEIGHT = 100.0f;  // layer units
inline constexpr float UNITS_PER_LAYER_UNIT = 0.01f;

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetUpAppWorld(DT, {"Background", "Default", "Characters", "FadingImage",
                           "InFrontOfFadingImage", "UI"});
        scenes = Node::Create("Scenes");
        Node* snackCanvas = Node::Create("SnackCanvas");
        snackCanvas->AddComponent<Canvas>();
        Node* bar = Node::Create("SnackBar", snackCanvas);
        auto* rt = RectTransform::Of(bar);
        rt->SetAnchors({0, 1}, {1, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetSizeDelta({0, 96});
        Node::Create("Text", bar)->AddComponent<Label>();
        snackBar = bar->AddComponent<SnackBar>();
    }
    void TearDown() override {
        world.reset();
        display.reset();
        AdvertisingService::Instance().Configure({});
        AdvertisingService::Instance().SetBannerAdsEnabled(true);
        SortingLayers::SetNames({});
        SettingsStore::Unload();
        Application::SetPersistentDataPath("");
        Application::ClearQuitRequest();
        Time::setTimeScale(1.0f);
        Time::SetFixedDelta(0.0f);
        Wendor::Logger::active = true;
    }

    // What every app-level fixture starts from: a fixed frame clock, a data folder of its own
    // with settings loaded afresh, quiet logs, adverts as on the desktop (the banner switched
    // on), no navigator loads counted, a headless 540 x 960 display with its world and input,
    // and the main camera (orthographic size 4.8) at z = -10.
    void SetUpAppWorld(float frameSecs, const std::vector<std::string>& sortingLayers) {
        Time::SetFixedDelta(frameSecs);
        Time::Reset();
        Application::ClearQuitRequest();
        Application::SetPersistentDataPath(dataDir.path().string());
        SettingsStore::Unload();
        Wendor::Logger::active = false;
        SortingLayers::SetNames(sortingLayers);
        AdvertisingService::Instance().Configure({});
        AdvertisingService::Instance().SetBannerAdsEnabled(true);
        Wendor::SubSceneManager::numLoads = 0;
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<World>();
        Input::Install(*world);

        Node* cam = Node::Create("Main Camera");
        cam->SetLocalPosition({0, 0, -10});
        camera = cam->AddComponent<Camera>();
        camera->orthographicSize = 4.8f;
        camera->isMainCamera = true;
    }

    // A sub-scene node as authored; with a toolbar "Canvas/ToolBar" (a 100 high bar at the top
    // with the button "Canvas/ToolBar/Buttons/Left/Back").
    template <class S = ChirpPuppetSceneScript>
    S* AddScreen(const std::string& name, bool withToolbar) {
        Node* n = Node::Create(name, scenes);
        n->SetActive(false);
        Node* canvas = Node::Create("Canvas", n);
        RectTransform::Of(canvas);  // before the children, which are placed inside it
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<UiRaycaster>();
        canvas->AddComponent<ChirpPuppetCanvas>();
        Node* content = Node::Create("Content", n);
        if (withToolbar) {
            Node* bar = Node::Create("ToolBar", canvas);
            auto* rt = RectTransform::Of(bar);
            rt->SetAnchors({0, 1}, {1, 1});
            rt->SetPivot({0.5f, 1});
            rt->SetSizeDelta({0, TOOLBAR_HEIGHT});
            rt->SetAnchoredPosition({0, 0});
            Node* buttons = Node::Create("Buttons", bar);
            auto* brt = RectTransform::Of(buttons);
            brt->SetAnchors({0, 0}, {1, 1});
            brt->SetSizeDelta({0, 0});
            brt->SetAnchoredPosition({0, 0});
            Node* left = Node::Create("Left", buttons);
            Node::Create("Right", buttons);
            RectTransform::Of(Node::Create("Back", left))->SetSizeDelta({80, 80});
            bar->AddComponent<ToolBar>();
        }
        if (name == "_CommonScene") {
            Node* bg = Node::Create("Background", content);
            bg->SetLocalScale({1, 2, 1});
            bg->SetLocalPosition({0, 0, 10});
            auto* r = bg->AddComponent<SpriteRenderer>();
            r->sprite = MakeSprite(100, 100);
            r->SetSortingLayerName("Background");
            r->color = Color::FromBytes(0x9A, 0xD8, 0xFF, 0xFF);  // a theme tint
        }
        return n->AddComponent<S>();
    }

    // The navigator, made after every sub-scene so that it registers them all.
    ChirpPuppetSceneManager* AddNavigator(Wendor::SubScene* initial,
                                          Wendor::SubScene* preloading = nullptr,
                                          Wendor::SubScene* common = nullptr,
                                          float transitionSecs = 0.5f) {
        Node* n = Node::Create("Navigator");
        n->SetActive(false);
        nav = n->AddComponent<ChirpPuppetSceneManager>();
        nav->log = false;
        nav->defaultTransitionSecs = transitionSecs;
        nav->initialSubScene = initial;
        nav->preloadingSubScene = preloading;
        nav->commonSubScene = common;
        n->SetActive(true);
        return nav;
    }

    std::shared_ptr<Sprite> MakeSprite(int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 40, 120, 200, 255));
        auto sprite = Sprite::Create(Texture::FromSurface(s, "test"));
        SDL_FreeSurface(s);
        return sprite;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    // Steps until `current` is the current sub-scene and no move runs, then one more frame: the
    // navigator's wait ends before that frame's tweens take their last step.
    void SettleOn(Wendor::SubScene* current, int limit = 100) {
        for (int i = 0; i < limit; ++i) {
            world->Step();
            if (!nav->IsDoingSubSceneTransition() && nav->GetCurrentSubScene() == current) {
                world->Step();
                return;
            }
        }
        FAIL() << "the navigator did not reach " << current->node()->name();
    }

    static float BarY(ChirpPuppetSceneScript* s) {
        return RectTransform::Of(s->GetToolbar()->node())->anchoredPosition().y;
    }
    static float ButtonsY(ChirpPuppetSceneScript* s) {
        return RectTransform::Of(s->GetToolbar()->node()->Find("Buttons"))->anchoredPosition().y;
    }
    static Rect CanvasRect(ChirpPuppetSceneScript* s) {
        return s->GetCanvas()->rectTransform()->WorldBounds();  // screen pixels, y up
    }

    testsupport::TempDir dataDir;
    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Camera* camera = nullptr;
    Node* scenes = nullptr;
    SnackBar* snackBar = nullptr;
    ChirpPuppetSceneManager* nav = nullptr;
};

}  // namespace shelltest
