#pragma once
// A headless scene of recording sub-scenes under one navigator, stepped with a fixed clock.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/logging/Logger.h"
#include "framework/subscenes/SubScene.h"
#include "framework/subscenes/SubSceneManager.h"

namespace subscenetest {

using Log = std::vector<std::string>;

// Writes "<name>.<hook>" for every hook into a shared log, then runs the base hook. Actions can be
// attached to hooks to make a screen open or finish others from inside them.
class RecordingScene : public Wendor::SubScene {
public:
    Log* log = nullptr;
    float showSecs = 0.0f, hideSecs = 0.0f;  // added to what the transition components report
    std::function<bool()> finishedLoading;   // null: the base rule
    std::function<bool()> finishedPreloading;
    std::map<std::string, std::function<void()>> actions;  // run after the base hook
    std::vector<float> preloadingTimeScales;
    std::vector<int64_t> preloadingFrames;
    Wendor::Bundle lastResults;

    void Mark(const std::string& hook) {
        if (log) log->push_back(node()->name() + "." + hook);
        if (auto it = actions.find(hook); it != actions.end()) {
            auto action = it->second;
            action();
        }
    }

    void OnSubScenePreloading() override {
        SubScene::OnSubScenePreloading();
        preloadingTimeScales.push_back(engine::Time::timeScale());
        preloadingFrames.push_back(engine::Time::frameCount());
        Mark("preloading");
    }
    bool SubSceneFinishedPreloading() override {
        return finishedPreloading ? finishedPreloading() : SubScene::SubSceneFinishedPreloading();
    }
    void OnSubSceneCreate() override {
        SubScene::OnSubSceneCreate();
        Mark("create");
    }
    void OnSubSceneDestroy() override {
        SubScene::OnSubSceneDestroy();
        Mark("destroy");
    }
    void OnSubScenePreResult(SubScene* from, Wendor::Bundle& r) override {
        SubScene::OnSubScenePreResult(from, r);
        Mark("preResult");
    }
    void OnSubSceneResult(SubScene* from, Wendor::Bundle& r) override {
        SubScene::OnSubSceneResult(from, r);
        lastResults.Clear();
        if (r.ContainsKey("answer")) lastResults.PutInt("answer", r.GetInt("answer"));
        Mark("result");
    }
    void OnSubSceneLoading() override {
        SubScene::OnSubSceneLoading();
        Mark("loading");
    }
    bool SubSceneFinishedLoading() override {
        return finishedLoading ? finishedLoading() : SubScene::SubSceneFinishedLoading();
    }
    void OnSubSceneLoaded() override {
        SubScene::OnSubSceneLoaded();
        Mark("loaded");
    }
    void OnSubSceneUnload() override {
        SubScene::OnSubSceneUnload();
        Mark("unload");
    }
    void OnSubSceneShow() override {
        SubScene::OnSubSceneShow();
        Mark("show");
    }
    void OnSubSceneHide() override {
        SubScene::OnSubSceneHide();
        Mark("hide");
    }
    void OnSubSceneStart() override {
        SubScene::OnSubSceneStart();
        Mark("start");
    }
    void OnSubSceneStop() override {
        SubScene::OnSubSceneStop();
        Mark("stop");
    }
    void OnSubSceneResume() override {
        SubScene::OnSubSceneResume();
        Mark("resume");
    }
    void OnSubScenePause() override {
        SubScene::OnSubScenePause();
        Mark("pause");
    }
    void OnSubSceneLoadingResume() override {
        SubScene::OnSubSceneLoadingResume();
        Mark("loadingResume");
    }
    void OnSubSceneLoadingPause() override {
        SubScene::OnSubSceneLoadingPause();
        Mark("loadingPause");
    }
    void OnSubSceneNodeStart() override {
        SubScene::OnSubSceneNodeStart();
        Mark("nodeStart");
    }
    void OnBackButtonClick() override {
        Mark("back");
        SubScene::OnBackButtonClick();
    }
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType t, SubScene* last) override {
        const float secs = SubScene::OnSubSceneShowTransition(t, last);
        Mark("showTransition");
        return std::max(secs, showSecs);
    }
    void OnSubSceneShowTransitionFinished() override {
        SubScene::OnSubSceneShowTransitionFinished();
        Mark("showTransitionFinished");
    }
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType t, SubScene* next) override {
        const float secs = SubScene::OnSubSceneHideTransition(t, next);
        Mark("hideTransition");
        return std::max(secs, hideSecs);
    }
    void OnSubSceneHideTransitionFinished() override {
        SubScene::OnSubSceneHideTransitionFinished();
        Mark("hideTransitionFinished");
    }
};

// A world with sub-scenes under "Scenes" and a navigator, stepped 0.125 s per frame.
class NavigatorFixture : public ::testing::Test {
public:
    static constexpr float DT = 0.125f;

    void SetUp() override {
        engine::Time::SetFixedDelta(DT);
        engine::Time::Reset();
        engine::Application::ClearQuitRequest();
        engine::Input::Install(world);
        Wendor::SubSceneManager::numLoads = 0;
        Wendor::Logger::active = false;  // keeps the test output readable
        Wendor::SubSceneManager::SetBackKeyHandler(nullptr);
        // Leaving the app saves the settings: keep them out of the user's data folder.
        engine::Application::SetPersistentDataPath(dataDir.path().string());
        engine::SettingsStore::Unload();
        scenes = engine::Node::Create("Scenes");
    }
    void TearDown() override {
        Wendor::SubSceneManager::SetBackKeyHandler(nullptr);
        engine::Application::ClearQuitRequest();
        engine::Application::NotifyPause(false);
        engine::Time::setTimeScale(1.0f);
        engine::Time::SetFixedDelta(0.0f);
        engine::SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
    }

    // A sub-scene node (inactive, as authored) with "Canvas" (a canvas with a hit-test switch)
    // and "Content".
    RecordingScene* AddScene(const std::string& name) {
        engine::Node* n = engine::Node::Create(name, scenes);
        n->SetActive(false);
        engine::Node* canvas = engine::Node::Create("Canvas", n);
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::UiRaycaster>();
        engine::Node::Create("Content", n);
        auto* s = n->AddComponent<RecordingScene>();
        s->log = &log;
        byName[name] = s;
        return s;
    }

    // The navigator, created after every sub-scene so that it finds them all.
    Wendor::SubSceneManager* AddNavigator(RecordingScene* initial,
                                          RecordingScene* preloading = nullptr,
                                          RecordingScene* common = nullptr) {
        engine::Node* n = engine::Node::Create("Navigator");
        n->SetActive(false);
        nav = n->AddComponent<Wendor::SubSceneManager>();
        nav->log = false;  // keeps the test output readable
        nav->initialSubScene = initial;
        nav->preloadingSubScene = preloading;
        nav->commonSubScene = common;
        n->SetActive(true);
        return nav;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    // Steps until no move runs and a sub-scene is current (at most `limit` frames).
    void Settle(int limit = 100) {
        for (int i = 0; i < limit; ++i) {
            world.Step();
            if (!nav->IsDoingSubSceneTransition() && nav->GetCurrentSubScene()) return;
        }
        FAIL() << "the navigator did not settle";
    }
    // Steps until `current` is the current sub-scene and no move runs.
    void SettleOn(Wendor::SubScene* current, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            world.Step();
            if (!nav->IsDoingSubSceneTransition() && nav->GetCurrentSubScene() == current) return;
        }
        FAIL() << "the navigator did not reach " << current->node()->name();
    }
    // Two frames with the back key down, then up.
    void PressBack() {
        engine::Input::InjectKey(engine::KeyCode::Escape, true);
        world.Step();
        engine::Input::InjectKey(engine::KeyCode::Escape, false);
        world.Step();
    }

    // Declared first, so it runs last: the world's teardown hooks log nothing either.
    struct LoggerBackOn {
        ~LoggerBackOn() { Wendor::Logger::active = true; }
    } loggerBackOn;
    testsupport::TempDir dataDir;
    engine::World world;
    engine::Node* scenes = nullptr;
    Wendor::SubSceneManager* nav = nullptr;
    std::map<std::string, RecordingScene*> byName;
    Log log;
};

}  // namespace subscenetest
