// The menu from its template with the record screen beside it: back from another screen it may
// bring up an interstitial advert (simulated here) and ends its loading only once none shows;
// not when the record screen was left without the microphone permission.
#include "ScreensFixture.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/RecordSceneScript.h"
#include "app/screens/about/AboutSceneScript.h"
#include "app/screens/menu/MenuSceneScript.h"
#include "app/services/InterstitialAdView.h"
#include "engine/platform/PermissionPlatform.h"

namespace screenstest {
namespace {

using Status = RecordSceneScript::Status;

class MenuScreenTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        UseMicrophone(testsupport::Fixture("speech_en_16k.wav"));
        common = AddCommonScene();
        record = AddScreen<RecordSceneScript>("templates/screens/Record");
        ASSERT_NE(AddScreen<AboutSceneScript>("templates/screens/About"), nullptr);
        // The play screen the menu names, bare: these tests never go there.
        Node* p = Node::Create("Play", scenes);
        p->SetActive(false);
        RectTransform::Of(Node::Create("Canvas", p))->node()->AddComponent<Canvas>();
        Node::Create("Content", p);
        p->AddComponent<PlaySceneScript>();
        menu = AddScreen<MenuSceneScript>("templates/screens/Menu");
        ASSERT_NE(record, nullptr);
        ASSERT_NE(menu, nullptr);
        AdvertisingService::Settings s;
        s.simulatedInterstitialSecs = 1.5f;
        s.interstitialMinIntervalSecs = 0.0f;
        AdvertisingService::Instance().Configure(s);
        AdvertisingService::Instance().EnableAds(0.0f);
        Instantiate(*Load("templates/ui/Interstitial"), InstantiateParams{});
    }
    void TearDown() override {
        if (auto* p = DesktopPermissions()) p->SetScriptedAnswer(std::nullopt);
        ScreensFixture::TearDown();
    }
    // Menu, its play button (no recording yet: the record screen), then the back key.
    void ToTheRecordScreenAndBack() {
        menu->OnPlayButtonClick();
        ASSERT_TRUE(StepUntilThreaded(
            [&] { return Settled(record) && record->GetStatus() == Status::SLEEP; }));
        Input::InjectKey(KeyCode::Escape, true);
        Steps(1);
        Input::InjectKey(KeyCode::Escape, false);
        ASSERT_TRUE(StepUntil([&] { return nav->GetCurrentSubScene() == menu; }, 200));
    }

    CommonScene* common = nullptr;
    RecordSceneScript* record = nullptr;
    MenuSceneScript* menu = nullptr;
};

TEST_F(MenuScreenTest, BackFromAnotherScreenItWaitsBehindAnInterstitial) {
    AdvertisingService& ads = AdvertisingService::Instance();
    AddNavigator(menu, common);
    ASSERT_TRUE(StepUntil([&] { return Settled(menu); }));
    EXPECT_FALSE(ads.IsInterstitialShowing()) << "the first screen shows none";

    ToTheRecordScreenAndBack();
    ASSERT_TRUE(ads.IsInterstitialShowing());
    int held = 0;
    while (ads.IsInterstitialShowing() && held < 100) {
        EXPECT_TRUE(menu->IsLoading());
        EXPECT_TRUE(nav->IsDoingSubSceneTransition());
        Steps(1);
        ++held;
    }
    EXPECT_NEAR(held * DT, 1.5f, 2 * DT);
    ASSERT_TRUE(StepUntil([&] { return Settled(menu) && menu->IsShowTransitionFinished(); }));
    EXPECT_FALSE(menu->IsLoading());
}

TEST_F(MenuScreenTest, BackFromTheRecordScreenWithoutTheMicrophonePermissionShowsNone) {
    AdvertisingService& ads = AdvertisingService::Instance();
    AddNavigator(menu, common);
    ASSERT_TRUE(StepUntil([&] { return Settled(menu); }));
    menu->OnPlayButtonClick();
    ASSERT_TRUE(
        StepUntilThreaded([&] { return Settled(record) && record->GetStatus() == Status::SLEEP; }));
    // The permission is withdrawn while the screen is up; leaving it finds none.
    ASSERT_NE(DesktopPermissions(), nullptr);
    DesktopPermissions()->SetScriptedAnswer(PermissionAnswer::Denied);
    Input::InjectKey(KeyCode::Escape, true);
    Steps(1);
    Input::InjectKey(KeyCode::Escape, false);
    ASSERT_TRUE(StepUntil([&] { return nav->GetCurrentSubScene() == menu; }, 200));
    EXPECT_FALSE(ads.IsInterstitialShowing());
    ASSERT_TRUE(StepUntil([&] { return Settled(menu) && !menu->IsLoading(); }, 30));

    // With the permission back, the same way brings one up.
    DesktopPermissions()->SetScriptedAnswer(std::nullopt);
    ToTheRecordScreenAndBack();
    EXPECT_TRUE(ads.IsInterstitialShowing());
}

}  // namespace
}  // namespace screenstest
