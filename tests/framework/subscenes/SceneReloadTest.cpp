// The navigator of a scene file reloading that scene, frame by frame, the way the app restarts
// itself. Run under AddressSanitizer, a sub-scene of the old scene touched after its destruction
// is a failure even where the checks below would not show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Ref.h"
#include "framework/logging/Logger.h"
#include "framework/subscenes/SubScene.h"
#include "framework/subscenes/SubSceneManager.h"
#include "support/ContentTest.h"

namespace {

using Wendor::SubScene;
using Wendor::SubSceneManager;

std::string SubSceneNode(const std::string& name) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "SubScene"}], "children": [
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}]},
        {"name": "Content"}]})";
}

class SceneReloadTest : public testsupport::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        SubSceneManager::numLoads = 0;
        Write("scenes/Reloading.json", R"({"nodes": [{"name": "Scenes", "children": [)" +
                                           SubSceneNode("Menu") + ", " + SubSceneNode("Play") +
                                           R"(]},
                  {"name": "Navigator", "components": [{"type": "SubSceneManager", "log": false,
                   "sceneName": "scenes/Reloading", "initialSubScene": "Scenes/Menu"}]}]})");
    }
    void TearDown() override {
        SubSceneManager::numLoads = 0;
        ContentTest::TearDown();
    }
    bool SettledOnMenu() {
        SubSceneManager* nav = SubSceneManager::instance;
        return nav && !nav->IsDoingSubSceneTransition() && nav->GetCurrentSubScene() &&
               nav->GetCurrentSubScene()->node()->name() == "Menu";
    }
    // The navigator lists exactly the sub-scenes of the scene now loaded (compared as pointers:
    // an entry of the old scene must not be touched).
    void ExpectOnlyTheNewSubScenes(engine::Node* scenes) {
        SubSceneManager* nav = SubSceneManager::instance;
        ASSERT_NE(nav, nullptr);
        std::vector<SubScene*> live;
        scenes->GetComponentsInChildren<SubScene>(live, true);
        ASSERT_EQ(live.size(), 2u);
        EXPECT_EQ(nav->SubSceneList(), live) << "the list holds sub-scenes of the old scene";
    }
};

TEST_F(SceneReloadTest, ReloadingTheGameRunsOnWithOnlyTheNewScene) {
    engine::SceneLoader::Load("scenes/Reloading");
    ASSERT_TRUE(StepUntil([&] { return SettledOnMenu(); }, 300));
    for (int reload = 1; reload <= 2; ++reload) {
        SCOPED_TRACE("reload " + std::to_string(reload));
        SubSceneManager* before = SubSceneManager::instance;
        const engine::Ref<engine::Node> oldScenes = world.FindNode("Scenes");
        before->ReloadGame();
        ASSERT_TRUE(StepUntil([&] { return SubSceneManager::instance != before; }, 300));
        EXPECT_FALSE(oldScenes) << "the old scene is destroyed by the end of the frame";
        engine::Node* scenes = world.FindNode("Scenes");
        ASSERT_NE(scenes, nullptr);
        ExpectOnlyTheNewSubScenes(scenes);
        for (int frame = 0; frame < 150; ++frame) world.Step();  // well past preloading
        EXPECT_TRUE(SettledOnMenu());
        ExpectOnlyTheNewSubScenes(scenes);
        EXPECT_EQ(world.rootCount(), 2);
        EXPECT_EQ(SubSceneManager::numLoads, reload + 1);
    }
}

}  // namespace
