/*
 * Follows the navigator's start-up, from registering the sub-scenes to showing the initial one.
 * The preloading screen is shown first, the common sub-scene is started next, and then the others
 * preload while time scale and touch are off; only when all have finished does the screen give way
 * to the initial sub-scene. The recording sub-scenes write their hooks into one shared log, which
 * fixes the order. A static load counter decides whether preloading happens at all.
 */
#include <gtest/gtest.h>

#include "SubSceneFixture.h"

using namespace subscenetest;
using Wendor::SubScene;

namespace {

class SubScenePreloadingTest : public NavigatorFixture {
public:
    void SetUp() override {
        NavigatorFixture::SetUp();
        preload = AddScene("Preload");
        common = AddScene("Common");
        menu = AddScene("Menu");
        play = AddScene("Play");
        // Two frames of 0.125 s, so the preloading screen's show transition takes real time and
        // the rest has to wait for it.
        preload->showSecs = 0.25f;
    }
    RecordingScene *preload = nullptr, *common = nullptr, *menu = nullptr, *play = nullptr;
};

}  // namespace

TEST_F(SubScenePreloadingTest, StartUpOrderWithPreloadingScreenAndCommonSubScene) {
    int playPreloadFrames = 0;
    // Polled with counts 1, 2 and 3, it first returns true on the third call, so preloading spans
    // several frames.
    play->finishedPreloading = [&] { return ++playPreloadFrames > 2; };
    // The actions read `nav` when the hook runs, not when they are attached, so they can be set up
    // before the navigator exists.
    std::vector<bool> touchWhilePreloading;
    for (auto* s : {menu, play})
        s->actions["preloading"] = [&] { touchWhilePreloading.push_back(nav->IsTouchEnabled()); };
    AddNavigator(menu, preload, common);
    // Drops anything logged while the navigator registered the sub-scenes, so the list below
    // starts with the first frame.
    log.clear();
    SettleOn(menu);

    // Play is started and preloaded but never created or shown, Common resumes without a
    // transition, and the preloading screen is fully destroyed before Menu is created.
    EXPECT_EQ(log, (Log{"Preload.nodeStart",
                        "Preload.create",
                        "Preload.show",
                        "Preload.loading",
                        "Preload.loaded",
                        "Preload.start",
                        "Preload.resume",
                        "Preload.showTransition",
                        "Preload.showTransitionFinished",
                        "Common.nodeStart",
                        "Common.create",
                        "Common.show",
                        "Common.loading",
                        "Common.loaded",
                        "Common.start",
                        "Common.resume",
                        "Menu.nodeStart",
                        "Menu.preloading",
                        "Play.nodeStart",
                        "Play.preloading",
                        "Preload.hideTransition",
                        "Preload.hideTransitionFinished",
                        "Preload.pause",
                        "Preload.stop",
                        "Preload.unload",
                        "Preload.hide",
                        "Preload.destroy",
                        "Menu.create",
                        "Menu.show",
                        "Menu.loading",
                        "Menu.loaded",
                        "Menu.start",
                        "Menu.resume",
                        "Menu.showTransition",
                        "Menu.showTransitionFinished"}));
    EXPECT_EQ(menu->preloadingTimeScales, (std::vector<float>{0.0f}));
    EXPECT_EQ(play->preloadingTimeScales, (std::vector<float>{0.0f}));
    EXPECT_EQ(touchWhilePreloading, (std::vector<bool>{false, false}));
    // The scale is back at 1 after preloading; left at 0, scaled game time would stand still.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(nav->IsTouchEnabled());
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu}))
        << "the preloading screen leaves the stack";
    EXPECT_FALSE(play->node()->activeSelf());
    EXPECT_TRUE(common->IsResumed());
    EXPECT_TRUE(nav->IsInForeground(common)) << "the common sub-scene is never on the stack";
}

TEST_F(SubScenePreloadingTest, SlowPreloadWaitsAtTimeScaleZero) {
    int frames = 0;
    std::vector<float> scales;
    play->finishedPreloading = [&] {
        scales.push_back(engine::Time::timeScale());
        return ++frames >= 4;
    };
    AddNavigator(menu, preload, common);
    SettleOn(menu);
    // Polling stops at the first true, so there are exactly four calls, each with the scale at 0.
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(scales, (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(nav->GetCurrentSubScene(), menu);
}

TEST_F(SubScenePreloadingTest, AReloadedSceneDoesNotPreloadAgain) {
    // The counter is static and the fixture sets it to 0. Starting at 1 makes this navigator the
    // second load, which skips preloading and raises the counter to 2.
    Wendor::SubSceneManager::numLoads = 1;  // a navigator existed before in this process
    AddNavigator(menu);
    SettleOn(menu);
    EXPECT_TRUE(menu->preloadingFrames.empty());
    EXPECT_TRUE(play->preloadingFrames.empty());
    EXPECT_EQ(Wendor::SubSceneManager::numLoads, 2);
}

TEST_F(SubScenePreloadingTest, RegistrationDeactivatesEverySubSceneInSceneOrder) {
    // Sub-scenes left active in a scene must be switched off too. No frame is stepped after
    // AddNavigator, so registration itself has to do it.
    for (auto* s : {preload, common, menu, play}) s->node()->SetActive(true);
    AddNavigator(menu);
    // The order is that of the children under Scenes, which SetUp creates in this sequence.
    EXPECT_EQ(nav->SubSceneList(), (std::vector<SubScene*>{preload, common, menu, play}));
    for (auto* s : {preload, common, menu, play}) EXPECT_FALSE(s->node()->activeSelf());
    EXPECT_EQ(Wendor::SubSceneManager::instance, nav);
}
