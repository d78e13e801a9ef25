// The strip at the bottom of the screen for the advert banner: the UI layer covers the screen
// above it, "Content" rises by half of it, and a resumed screen follows the banner's status.
#include <cmath>

#include "ShellFixture.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/Template.h"
#include "engine/ui/Image.h"

namespace shelltest {
namespace {

// The strip background template names these types; naming them here keeps their registration.
[[maybe_unused]] const void* const UI_TYPES_LINKED[] = {
    reinterpret_cast<const void*>(&RectTransform::Describe),
    reinterpret_cast<const void*>(&Image::Describe),
};

// Checks how a screen gives up space for the advert banner, in three measures that must agree: the
// UI layer's rectangle in pixels, the height of the "Content" node in world units, and the height
// left for the screen's own use. Start sets the simulated banner height, builds the screens and
// waits until A is current. The tests then switch the banner through a screen, or set the strip
// directly, and read the measures before, during and after the animation. The banner's status
// lives in one service shared by all screens, so a change made on one screen shows on another only
// when that one resumes.
class ShellBannerTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Emptying the cache before the root is set makes the template load from the source
        // content folder.
        Assets::Clear();
        ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
    }
    void TearDown() override {
        // The base class destroys the world first, so the nodes are gone before the content roots
        // and cached assets are.
        ShellFixture::TearDown();
        ContentRoots::SetRoots({});
        Assets::Clear();
    }
    // A preloading screen (adverts go on once it has loaded), A and B with toolbars; A's layer
    // has the strip background.
    void Start(float simulatedBannerHeight) {
        // The height is in world units and is configured before the navigator exists, so it is
        // already in place when adverts are switched on.
        AdvertisingService::Instance().Configure({simulatedBannerHeight});
        preload = AddScreen("Preload", false);
        a = AddScreen("A", true);
        b = AddScreen("B", true);
        // Set while the screen is still inactive, before the navigator brings it up. B gets no
        // template.
        a->node()->Find("Canvas")->GetComponent<ChirpPuppetCanvas>()->adBannerBgTemplate =
            Assets::Load<Template>("templates/demo/AdBannerBg");
        AddNavigator(a, preload);
        SettleOn(a);
    }
    static float ContentY(ChirpPuppetSceneScript* s) { return s->GetContent()->position().y; }

    ChirpPuppetSceneScript *preload = nullptr, *a = nullptr, *b = nullptr;
};

TEST_F(ShellBannerTest, WithoutABannerTheLayerHasItsFullSizeAndContentStaysAtZero) {
    Start(0.0f);
    EXPECT_TRUE(nav->adsInitialized);
    ChirpPuppetCanvas* c = a->GetChirpPuppetCanvas();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->canvasHeight, 960.0f);
    EXPECT_FLOAT_EQ(c->canvasWidth, 540.0f);
    EXPECT_FLOAT_EQ(c->VerticalScale(), UNITS_PER_LAYER_UNIT);
    EXPECT_FLOAT_EQ(c->adBannerHeight, 0.0f);
    EXPECT_EQ(CanvasRect(a), (Rect{0, 0, 540, 960}));
    EXPECT_FLOAT_EQ(ContentY(a), 0.0f);
    // The strip background exists even without a banner; it just has no height.
    ASSERT_NE(c->GetAdBannerBg(), nullptr);
    EXPECT_FLOAT_EQ(c->GetAdBannerBg()->rect().height, 0.0f);
    // The camera's 9.6 units less the 100-unit toolbar.
    EXPECT_NEAR(a->GetAvailableHeight(), 8.6f, 1e-5f);
}

TEST_F(ShellBannerTest, ASimulatedBannerLeavesItsStripFreeBelowTheLayer) {
    Start(1.2f);
    ChirpPuppetCanvas* c = a->GetChirpPuppetCanvas();
    EXPECT_FLOAT_EQ(c->adBannerHeight, 1.2f);
    // 1.2 world units at 0.01 per layer unit are 120 units, so the layer starts at y = 120 and
    // keeps 960 - 120 = 840.
    const Rect r = CanvasRect(a);
    EXPECT_NEAR(r.y, 120.0f, 1e-3f);
    EXPECT_NEAR(r.height, 840.0f, 1e-3f);
    EXPECT_NEAR(r.width, 540.0f, 1e-3f);
    EXPECT_NEAR(a->GetCanvas()->rectTransform()->rect().height,
                c->canvasHeight - c->adBannerHeight / c->VerticalScale(), 1e-3f);
    // Half of 1.2: the middle of the area above the strip lies 0.6 above the middle of the screen.
    EXPECT_NEAR(ContentY(a), 0.6f, 1e-6f);
    // The strip background fills the strip exactly.
    const Rect bg = c->GetAdBannerBg()->WorldBounds();
    EXPECT_NEAR(bg.y, 0.0f, 1e-3f);
    EXPECT_NEAR(bg.height, 120.0f, 1e-3f);
    EXPECT_NEAR(bg.width, 540.0f, 1e-3f);
    EXPECT_NEAR(a->GetAvailableHeight(), 9.6f - 1.0f - 1.2f, 1e-5f);
}

TEST_F(ShellBannerTest, TheResumedScreenFollowsTheBannerStatusWithAnAnimation) {
    Start(1.2f);
    a->SetBannerAdsEnabled(false);
    EXPECT_FALSE(AdvertisingService::Instance().IsBannerAdsEnabled());
    // Two frames in, both values must lie strictly between their ends, which shows that they move
    // gradually and together.
    Steps(2);
    EXPECT_GT(ContentY(a), 0.0f);
    EXPECT_LT(ContentY(a), 0.6f);
    EXPECT_GT(CanvasRect(a).y, 0.0f);
    EXPECT_LT(CanvasRect(a).y, 120.0f);
    // Five frames, 0.625 s in all, are enough for the animation to end.
    Steps(3);
    EXPECT_FLOAT_EQ(ContentY(a), 0.0f);
    EXPECT_EQ(CanvasRect(a), (Rect{0, 0, 540, 960}));
    EXPECT_NEAR(a->GetAvailableHeight(), 8.6f, 1e-5f);

    a->SetBannerAdsEnabled(true);
    Steps(5);
    EXPECT_NEAR(ContentY(a), 0.6f, 1e-6f);
    EXPECT_NEAR(CanvasRect(a).y, 120.0f, 1e-3f);
}

TEST_F(ShellBannerTest, APausedScreenKeepsItsStripUntilItResumes) {
    Start(1.2f);
    nav->ShowSubScene(b);
    SettleOn(b);
    EXPECT_NEAR(ContentY(b), 0.6f, 1e-6f) << "applied when B resumed";
    // This changes the shared status while B is the resumed screen.
    b->SetBannerAdsEnabled(false);
    Steps(5);
    EXPECT_FLOAT_EQ(ContentY(b), 0.0f);
    EXPECT_NEAR(ContentY(a), 0.6f, 1e-6f) << "A is paused and does not listen";
    nav->BackToPreviousSubScene();
    SettleOn(a);
    EXPECT_FLOAT_EQ(ContentY(a), 0.0f) << "resuming applies the current status at once";
    EXPECT_EQ(CanvasRect(a), (Rect{0, 0, 540, 960}));
}

TEST_F(ShellBannerTest, UpdatingTheStripCancelsTheRunningAnimationAndReportsTheEnd) {
    Start(1.2f);
    int finished = 0;
    // The callbacks add 1 and 10, so the total tells which of the two updates reported its end.
    a->UpdateSpaceForAdBanner(0.0f, true, [&] { ++finished; });
    Steps(2);
    // Without animation the strip is applied and the callback run inside the call; Content rises
    // by 2.0 / 2 = 1.0.
    a->UpdateSpaceForAdBanner(2.0f, false, [&] { finished += 10; });
    EXPECT_EQ(finished, 10);
    EXPECT_FLOAT_EQ(ContentY(a), 1.0f);
    // Long enough for the first animation to have ended if it had survived, as the status test's
    // animations end within five frames.
    Steps(6);
    EXPECT_EQ(finished, 10) << "the cancelled animation never finishes";
    EXPECT_FLOAT_EQ(ContentY(a), 1.0f);
    EXPECT_NEAR(CanvasRect(a).y, 200.0f, 1e-3f);
}

TEST_F(ShellBannerTest, AStripThatIsNotASizeReservesNothing) {
    Start(0.0f);
    ChirpPuppetCanvas* c = a->GetChirpPuppetCanvas();
    // A negative height, NaN and infinity must all leave the layer at full size and the strip
    // background flat.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        c->SetAdBannerHeight(bad);
        EXPECT_EQ(CanvasRect(a), (Rect{0, 0, 540, 960})) << bad;
        EXPECT_FLOAT_EQ(c->GetAdBannerBg()->rect().height, 0.0f) << bad;
    }
}

}  // namespace
}  // namespace shelltest
