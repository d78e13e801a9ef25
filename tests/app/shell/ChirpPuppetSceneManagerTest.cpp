// The app's navigator: what it prepares at start-up, when adverts go on, and its authored
// timing and eases.
#include <filesystem>

#include "ShellFixture.h"
#include "app/recordings/Files.h"
#include "app/services/AppRater.h"
#include "app/shell/Constants.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/tween/Tweener.h"
#include "framework/persistence/SharedVariableAssets.h"

namespace shelltest {
namespace {

// Checks the navigator in two ways. Some tests add screens, hand them to a navigator and, where
// start-up matters, let it settle on the menu before looking at its state. Others build one from
// scene JSON to see which fields can be authored and how a bad value is reported. Start-up also
// writes to statics such as the recording path and the service instances, so tests clear or
// replace shared values where an old one could hide a failure.
class ChirpPuppetSceneManagerTest : public ShellFixture {};

TEST_F(ChirpPuppetSceneManagerTest, StartUpPreparesTheRecordingStoreAndTheAppRater) {
    // Emptied first, so the path found below can only have been set by this start-up.
    Files::RECORDING_FILE_PATH.clear();
    auto* menu = AddScreen("Menu", false);
    AddNavigator(menu);
    // Base and derived class each have their own instance pointer, and start-up has to set both to
    // the same object.
    EXPECT_EQ(ChirpPuppetSceneManager::instance, nav);
    EXPECT_EQ(Wendor::SubSceneManager::instance, nav);
    EXPECT_EQ(std::filesystem::path(Files::RECORDING_FILE_PATH), dataDir.path() / "record.wav");
    EXPECT_EQ(AppRater::Instance().GetReviewUrl(), Constants::URL_APPSTORE_REVIEW);
    SettleOn(menu);
    EXPECT_FALSE(nav->adsInitialized) << "no preloading screen loaded";
}

TEST_F(ChirpPuppetSceneManagerTest, AdvertsGoOnOnceThePreloadingScreenHasLoaded) {
    auto* preload = AddScreen("Preload", false);
    auto* menu = AddScreen("Menu", false);
    // Starts as true, the value the test rejects, so it also fails if the loading event never
    // fires.
    bool adsOnWhenLoaded = true;
    // Added before the navigator exists, so it is in place whenever loading begins; nav is read
    // only when the event fires.
    preload->OnLoadingEvent.Add([&] { adsOnWhenLoaded = nav->adsInitialized; });
    AddNavigator(menu, preload, nullptr, 0.25f);
    SettleOn(menu);
    EXPECT_FALSE(adsOnWhenLoaded);
    EXPECT_TRUE(nav->adsInitialized);
    EXPECT_TRUE(AdvertisingService::Instance().AreAdsEnabled());
    // 0.25 differs from the 0.5 s default, so it must have come from this navigator.
    EXPECT_FLOAT_EQ(AdvertisingService::Instance().GetBannerAppearSecs(), 0.25f)
        << "the banner appears over the app's transition time";
}

TEST_F(ChirpPuppetSceneManagerTest, ScreensTakeTheNavigatorsTimingAndDefaultsWithoutOne) {
    auto* menu = AddScreen("Menu", false);
    EXPECT_FLOAT_EQ(menu->DefaultTransitionSecs(), 0.5f);
    EXPECT_EQ(menu->MoveInEase(), ChirpPuppetSceneManager::DEFAULT_MOVE_IN_EASE);
    AddNavigator(menu, nullptr, nullptr, 0.75f);
    // Set after the navigator was added, yet the screen returns them below: it asks the navigator
    // at each call and keeps no copy. Four different eases make a mixed-up pair show.
    nav->fadeInEase = Ease::Linear;
    nav->fadeOutEase = Ease::OutExpo;
    nav->moveInEase = Ease::OutBack;
    nav->moveOutEase = Ease::InSine;
    EXPECT_FLOAT_EQ(menu->DefaultTransitionSecs(), 0.75f);
    EXPECT_EQ(menu->FadeInEase(), Ease::Linear);
    EXPECT_EQ(menu->FadeOutEase(), Ease::OutExpo);
    EXPECT_EQ(menu->MoveInEase(), Ease::OutBack);
    EXPECT_EQ(menu->MoveOutEase(), Ease::InSine);
}

TEST_F(ChirpPuppetSceneManagerTest, TimingAndEasesAreAuthoredByName) {
    auto scene = Scene::Parse(R"({"nodes": [{"name": "Navigator", "components": [
        {"type": "ChirpPuppetSceneManager", "log": false, "defaultTransitionSecs": 0.3,
         "fadeInEase": "easeOutQuad", "fadeOutEase": "linear", "moveInEase": "easeOutBack",
         "moveOutEase": "easeInSine"}]}]})",
                              "scenes/Nav.json");
    SceneLoader::Build(*scene);
    // The component is looked up in the world, since the build places its nodes there.
    auto* m = world->FindNode("Navigator")->GetComponent<ChirpPuppetSceneManager>();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->defaultTransitionSecs, 0.3f);
    EXPECT_EQ(m->fadeInEase, Ease::OutQuad);
    EXPECT_EQ(m->fadeOutEase, Ease::Linear);
    EXPECT_EQ(m->moveInEase, Ease::OutBack);
    EXPECT_EQ(m->moveOutEase, Ease::InSine);
}

TEST_F(ChirpPuppetSceneManagerTest, AnUnknownEaseNameIsAnErrorNamingIt) {
    auto scene = Scene::Parse(R"({"nodes": [{"name": "Navigator", "components": [
        {"type": "ChirpPuppetSceneManager", "moveInEase": "wobbly"}]}]})",
                              "scenes/Nav.json");
    try {
        SceneLoader::Build(*scene);
        // FAIL returns from the test without throwing, so the handler below sees only errors
        // raised by the build. An exception of another type is not caught here and fails the test
        // as well.
        FAIL() << "expected an error";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("unknown ease \"wobbly\""), std::string::npos)
            << e.what();
        // Four fields take an ease name, so the message has to give the field as well as the bad
        // value.
        EXPECT_NE(std::string(e.what()).find("moveInEase"), std::string::npos) << e.what();
    }
    EXPECT_EQ(world->FindNode("Navigator"), nullptr) << "nothing of the failed build stays";
}

TEST_F(ChirpPuppetSceneManagerTest, TheSharedTransitionTimeIsTheAppsDefaultTransitionTime) {
    // Authored transitions take their duration from this variable.
    ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
    // Values loaded earlier from other roots must go, or Load could return one of them instead of
    // reading the app's own content.
    Wendor::SharedVariableAssets::Clear();
    const auto secs =
        Wendor::SharedVariableAssets::Load<Wendor::SharedFloat>("variables/DefaultTransitionSecs");
    // The same duration is kept twice, in the content file and in code. Changing one alone makes
    // authored transitions and the navigator's own run at different lengths, and this check fails.
    EXPECT_FLOAT_EQ(secs->Value(), ChirpPuppetSceneManager::DEFAULT_TRANSITION_SECS);
    EXPECT_FALSE(secs->isPersistent);
    // Variables and roots are shared by the whole process; both are emptied so that later tests do
    // not pick up the app's content.
    Wendor::SharedVariableAssets::Clear();
    ContentRoots::SetRoots({});
}

}  // namespace
}  // namespace shelltest
