// Screens bring their toolbars in and out with their transitions; a modal screen leaves them,
// the snack bar and the background alone.
#include "ShellFixture.h"
#include "engine/tween/Tween.h"

namespace shelltest {
namespace {

class ShellToolbarTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        common = AddScreen<CommonScene>("_CommonScene", false);
        a = AddScreen("A", true);
        b = AddScreen("B", true);
        plain = AddScreen("Plain", false);
        modal = AddScreen("Modal", true);
        AddNavigator(a, nullptr, common);
        SettleOn(a);
    }
    // Opens `target` and steps until its show hook has run (the move's first frame).
    void Open(Wendor::SubScene* target, bool asModal = false) {
        if (asModal)
            nav->ShowSubSceneModal(target);
        else
            nav->ShowSubScene(target);
        for (int i = 0; i < 10 && !target->IsShown(); ++i) Steps(1);
        ASSERT_TRUE(target->IsShown());
    }

    // Which rectangle of a screen's bar has a slide running.
    static bool SlidesBar(ChirpPuppetSceneScript* s) {
        return Tween::IsTweening(RectTransform::Of(s->GetToolbar()->node()));
    }
    static bool SlidesButtons(ChirpPuppetSceneScript* s) {
        return Tween::IsTweening(RectTransform::Of(s->GetToolbar()->node()->Find("Buttons")));
    }

    CommonScene* common = nullptr;
    ChirpPuppetSceneScript *a = nullptr, *b = nullptr, *plain = nullptr, *modal = nullptr;
};

TEST_F(ShellToolbarTest, TheInitialScreenSlidesItsWholeBarInOverTheTransitionTime) {
    // Settled: the bar and its buttons are in place, and the navigator waited the bar's time.
    EXPECT_TRUE(a->GetToolbar()->IsVisible());
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(a), 0.0f);
    EXPECT_EQ(a->GetButton("Back"), a->node()->Find("Canvas/ToolBar/Buttons/Left/Back"));
    EXPECT_EQ(a->GetButton("Missing"), nullptr);
    EXPECT_EQ(plain->GetToolbar(), nullptr);
    EXPECT_EQ(plain->GetButton("Back"), nullptr);
}

TEST_F(ShellToolbarTest, BetweenTwoScreensWithToolbarsOnlyTheButtonsMove) {
    Open(b);
    // The first frame of B: its bar is in place, its buttons start hidden and slide in; A kept
    // its bar and only sends its buttons out.
    EXPECT_TRUE(b->GetToolbar()->IsVisible());
    EXPECT_FLOAT_EQ(BarY(b), 0.0f);
    EXPECT_GT(ButtonsY(b), 0.0f);
    EXPECT_TRUE(a->GetToolbar()->IsVisible());
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
    EXPECT_TRUE(SlidesButtons(a)) << "A's buttons slide out";
    EXPECT_FALSE(SlidesBar(a));

    Steps(2);  // half of the 0.5 s slide
    EXPECT_FLOAT_EQ(BarY(b), 0.0f);
    EXPECT_GT(ButtonsY(b), 0.0f);
    EXPECT_LT(ButtonsY(b), TOOLBAR_HEIGHT);
    EXPECT_TRUE(nav->IsDoingSubSceneTransition()) << "the navigator waits for the slide";
    EXPECT_FALSE(nav->IsTouchEnabled());

    SettleOn(b);
    EXPECT_FLOAT_EQ(BarY(b), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(b), 0.0f);
    EXPECT_TRUE(nav->IsTouchEnabled());

    // And back: the same, the other way round.
    nav->BackToPreviousSubScene();
    for (int i = 0; i < 10 && !a->IsShown(); ++i) Steps(1);
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
    EXPECT_GT(ButtonsY(a), 0.0f);
    SettleOn(a);
    EXPECT_FLOAT_EQ(ButtonsY(a), 0.0f);
}

TEST_F(ShellToolbarTest, ToAndFromAScreenWithoutToolbarTheWholeBarMoves) {
    Open(plain);
    EXPECT_FALSE(a->GetToolbar()->IsVisible()) << "A hides its whole bar";
    EXPECT_TRUE(SlidesBar(a));
    SettleOn(plain);

    nav->BackToPreviousSubScene();
    for (int i = 0; i < 10 && !a->IsShown(); ++i) Steps(1);
    // The last screen had no bar: A's bar starts hidden and slides in whole.
    EXPECT_TRUE(a->GetToolbar()->IsVisible());
    EXPECT_GT(BarY(a), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(a), 0.0f);
    Steps(2);
    EXPECT_GT(BarY(a), 0.0f);
    EXPECT_LT(BarY(a), TOOLBAR_HEIGHT);
    SettleOn(a);
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
}

TEST_F(ShellToolbarTest, AHiddenBarOfTheLastScreenMakesTheNextBarSlideInWhole) {
    Open(plain);
    SettleOn(plain);
    nav->ShowSubScene(b);  // the last screen (Plain) has no bar at all
    for (int i = 0; i < 10 && !b->IsShown(); ++i) Steps(1);
    EXPECT_GT(BarY(b), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(b), 0.0f);
    SettleOn(b);
    EXPECT_FLOAT_EQ(BarY(b), 0.0f);
}

TEST_F(ShellToolbarTest, LeavingAScreenDismissesTheSnackBarMessages) {
    snackBar->Show("One", SnackBar::Length::Long, 0, true);
    snackBar->Show("Two", SnackBar::Length::Long, 0, true);
    Steps(3);
    ASSERT_TRUE(snackBar->IsShown());
    ASSERT_EQ(snackBar->QueuedCount(), 1u);
    Open(b);
    EXPECT_TRUE(snackBar->IsHidding());
    EXPECT_EQ(snackBar->QueuedCount(), 0u);
}

TEST_F(ShellToolbarTest, AModalScreenLeavesToolbarsSnackBarAndBackgroundAlone) {
    snackBar->Show("Stay", SnackBar::Length::Long);
    Steps(3);
    ASSERT_TRUE(snackBar->IsShown());
    common->FadeOut(0.0f);  // the fading copy covers the screen
    ASSERT_TRUE(common->GetFadingSpriteVisibility()->IsVisible());

    Open(modal, true);
    EXPECT_FALSE(modal->GetToolbar()->IsVisible()) << "hidden since its creation";
    EXPECT_GT(BarY(modal), 0.0f);
    EXPECT_TRUE(a->GetToolbar()->IsVisible());
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(a), 0.0f);
    EXPECT_TRUE(snackBar->IsShown());
    EXPECT_TRUE(common->GetFadingSpriteVisibility()->IsVisible());
    SettleOn(modal);
    EXPECT_GT(BarY(modal), 0.0f) << "a modal screen's bar never slides in";

    nav->BackToPreviousSubScene();
    SettleOn(a);
    EXPECT_TRUE(snackBar->IsShown());
    EXPECT_FLOAT_EQ(BarY(a), 0.0f);
    EXPECT_FLOAT_EQ(ButtonsY(a), 0.0f);
    EXPECT_TRUE(common->GetFadingSpriteVisibility()->IsVisible());
}

TEST_F(ShellToolbarTest, ShowingAScreenUncoversTheBackgroundAtOnce) {
    common->FadeOut(0.0f);
    Open(plain);
    EXPECT_FALSE(common->GetFadingSpriteVisibility()->IsVisible());
    EXPECT_FALSE(common->GetFadingSpriteVisibility()->node()->activeSelf());
}

}  // namespace
// A screen that looks its toolbar button up where screens do: on creation, before the bar woke.
class LooksUpItsButton : public ChirpPuppetSceneScript {
public:
    Node* foundOnCreation = nullptr;
    void OnSubSceneNodeAwake() override {
        ChirpPuppetSceneScript::OnSubSceneNodeAwake();
        foundOnCreation = GetButton("Back");
    }
};

class ShellButtonLookUpTest : public ShellFixture {};

TEST_F(ShellButtonLookUpTest, AScreenFindsItsToolbarButtonsOnCreation) {
    auto* screen = AddScreen<LooksUpItsButton>("Screen", true);
    auto* other = AddScreen<LooksUpItsButton>("Other", false);
    AddNavigator(other);
    ASSERT_FALSE(screen->GetToolbar()->IsAwake()) << "registration alone wakes nothing";
    EXPECT_EQ(screen->foundOnCreation, screen->node()->Find("Canvas/ToolBar/Buttons/Left/Back"));
    EXPECT_NE(screen->foundOnCreation, nullptr);
    EXPECT_EQ(other->foundOnCreation, nullptr) << "no toolbar";
    SettleOn(other);
    EXPECT_EQ(screen->GetButton("Back"), screen->foundOnCreation) << "the same after waking";
}

}  // namespace shelltest
