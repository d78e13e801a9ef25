// The toolbar's slides, its button lookup, and icon and text buttons.
#include <gtest/gtest.h>

#include "ToolbarFixture.h"
#include "app/ui/toolbar/TextButtonScript.h"
#include "app/ui/toolbar/ToolBar.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

using namespace engine;

namespace {

// Both values are also the distance of a full slide: hidden is y = 100 for the bar and y = 80 for
// the button container, shown is y = 0 for both.
constexpr float BAR_HEIGHT = 100.0f;
constexpr float BUTTONS_HEIGHT = 80.0f;

// Builds the tree the toolbar works on: a bar holding "Buttons", which holds the groups "Left" and
// "Right" with two buttons each. The component is added last and gets no pointers from the test,
// so node names and nesting are part of the setup. The world owns the nodes; the pointers kept
// here are valid only until the base TearDown.
class Toolbar : public toolbartest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // A bar pinned to the top edge; y = 0 shows it, y = its height puts it just above.
        RectTransform* bar = MakeRect("ToolBar", canvas->node(), {0, 0}, {800, BAR_HEIGHT},
                                      {0.5f, 1.0f}, {0.5f, 1.0f});
        Node* buttons = MakeRect("Buttons", bar->node(), {0, 0}, {800, BUTTONS_HEIGHT},
                                 {0.5f, 1.0f}, {0.5f, 1.0f})
                            ->node();
        Node* left = MakeRect("Left", buttons, {-300, 0}, {200, 80})->node();
        Node* right = MakeRect("Right", buttons, {300, 0}, {200, 80})->node();
        MakeRect("Record", left, {0, 0}, {60, 60});
        MakeRect("Shared", left, {60, 0}, {60, 60});
        // The same name as a button in the left group, so that a lookup by name has two candidates
        // and its search order shows.
        MakeRect("Shared", right, {0, 0}, {60, 60});
        MakeRect("More", right, {60, 0}, {60, 60});
        barRect = bar;
        buttonsRect = RectTransform::Of(buttons);
        toolbar = bar->node()->AddComponent<ToolBar>();
    }
    float BarY() const { return barRect->anchoredPosition().y; }
    float ButtonsY() const { return buttonsRect->anchoredPosition().y; }

    RectTransform* barRect = nullptr;
    RectTransform* buttonsRect = nullptr;
    ToolBar* toolbar = nullptr;
};

TEST_F(Toolbar, InstantMovesPlaceTheBarAtOnce) {
    // A duration of zero has to move the bar inside the call itself, as no frame is stepped
    // anywhere in this test.
    toolbar->Hide(0.0f, Ease::Linear);
    EXPECT_FALSE(toolbar->IsVisible());
    EXPECT_FLOAT_EQ(BarY(), BAR_HEIGHT);
    toolbar->Show(0.0f, Ease::Linear);
    EXPECT_TRUE(toolbar->IsVisible());
    EXPECT_FLOAT_EQ(BarY(), 0.0f);
    EXPECT_EQ(toolbar->GetTweenId(), 0u);

    // The container travels its own height of 80, not the bar's 100.
    toolbar->HideButtons(0.0f, Ease::Linear);
    EXPECT_FLOAT_EQ(ButtonsY(), BUTTONS_HEIGHT);
    EXPECT_FLOAT_EQ(BarY(), 0.0f);  // the bar stays
    toolbar->ShowButtons(0.0f, Ease::Linear);
    EXPECT_FLOAT_EQ(ButtonsY(), 0.0f);
}

TEST_F(Toolbar, ShowSlidesFromHiddenWithTheCurve) {
    toolbar->Show(0.3f, Ease::OutQuad);
    // The bar stood at 0 before the call, so 100 here means Show itself put it at the hidden end.
    EXPECT_FLOAT_EQ(BarY(), BAR_HEIGHT);  // starts fully hidden
    Frames(1 + 9);                        // the first step applies the start, then 0.15 s
    // Nine frames are 0.15 s, half of the slide. OutQuad gives 0.75 there, so y is about 100 * (1
    // - 0.75) = 25, where a linear slide would be at 50.
    EXPECT_NEAR(BarY(), BAR_HEIGHT * (1.0f - Evaluate(Ease::OutQuad, 0.5f)), 0.5f);
    // Nineteen frames have now counted, against the 18 that 0.3 s needs; the spare one absorbs
    // rounding.
    Frames(10);
    EXPECT_FLOAT_EQ(BarY(), 0.0f);
    EXPECT_FALSE(Tween::IsTweening(toolbar->GetTweenId()));
}

TEST_F(Toolbar, HideAfterAHalfShowStartsFromTheInitialPosition) {
    toolbar->Show(0.3f, Ease::Linear);
    Frames(1 + 9);
    // The bar must be well away from both ends, or a hide that starts where the bar is could not
    // be told from one that starts at 0.
    ASSERT_GT(BarY(), 10.0f);
    ASSERT_LT(BarY(), BAR_HEIGHT - 10.0f);
    // Read before Hide, so that the check below asks about the show and not about a slide begun
    // later.
    const TweenId showId = toolbar->GetTweenId();

    toolbar->Hide(0.3f, Ease::Linear);
    EXPECT_FALSE(Tween::IsTweening(showId));  // the show was cancelled
    EXPECT_FLOAT_EQ(BarY(), 0.0f);            // initial position, not where the bar was
    Frames(1 + 9);
    // From 0 the linear hide is at 50 after half its time; from the half-shown place it would be
    // near 75.
    EXPECT_NEAR(BarY(), BAR_HEIGHT * 0.5f, 0.5f);
    Frames(10);
    EXPECT_FLOAT_EQ(BarY(), BAR_HEIGHT);
}

TEST_F(Toolbar, ButtonSlidesMoveOnlyTheContainer) {
    toolbar->HideButtons(0.3f, Ease::Linear);
    // The first step only applies the start, which leaves 24 frames or 0.4 s for a slide of 0.3 s.
    Frames(25);
    EXPECT_FLOAT_EQ(ButtonsY(), BUTTONS_HEIGHT);
    EXPECT_FLOAT_EQ(BarY(), 0.0f);
    toolbar->ShowButtons(0.3f, Ease::Linear);
    EXPECT_FLOAT_EQ(ButtonsY(), BUTTONS_HEIGHT);
    Frames(25);
    EXPECT_FLOAT_EQ(ButtonsY(), 0.0f);
    EXPECT_TRUE(toolbar->IsVisible());  // buttons do not change the bar's visibility
}

TEST_F(Toolbar, ResetCancelsTheSlideAndKeepsHorizontalPlaces) {
    barRect->SetAnchoredPosition({25, 0});  // moved sideways after creation
    toolbar->Hide(0.3f, Ease::Linear);
    // Four frames count here, about 0.067 s of 0.3 s, so the reset hits a slide that is still
    // running.
    Frames(5);
    toolbar->ResetPositionAndCancelTween();
    EXPECT_FLOAT_EQ(BarY(), 0.0f);
    EXPECT_FLOAT_EQ(barRect->anchoredPosition().x, 25.0f);
    // Half a second is longer than the whole slide, so a tween that survived the reset would have
    // moved the bar by now.
    Frames(30);
    EXPECT_FLOAT_EQ(BarY(), 0.0f);  // nothing moves it any more
}

TEST_F(Toolbar, GetButtonLooksLeftThenRight) {
    Node* left = toolbar->GetLeftButtonsContainer();
    Node* right = toolbar->GetRightButtonsContainer();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(toolbar->GetButton("Record")->parent(), left);
    EXPECT_EQ(toolbar->GetButton("Shared")->parent(), left);
    EXPECT_EQ(toolbar->GetButton("More")->parent(), right);
    EXPECT_EQ(toolbar->GetButton("Missing"), nullptr);
    EXPECT_EQ(toolbar->GetButton("Left"), nullptr);  // groups themselves are not buttons
}

class ToolbarButtons : public toolbartest::UiFixture {};

TEST_F(ToolbarButtons, IconsTakeTheirPicturesNaturalSize) {
    Node* b = MakeRect("Play", canvas->node(), {0, 0}, {200, 80})->node();
    b->AddComponent<Button>();
    Image* icon = MakeRect("Icon", b, {0, 0}, {10, 10})->node()->AddComponent<Image>();
    icon->sprite = MakeSprite(48, 32);
    Node* t = MakeRect("Text", b, {0, 0}, {150, 40})->node();
    auto* label = t->AddComponent<Label>();

    // Added once the icon has its picture, because the size is checked next without a step: the 10
    // x 10 rect has to become 48 x 32 during creation.
    auto* script = b->AddComponent<TextButtonScript>();
    EXPECT_EQ(script->GetIcon(), icon);
    EXPECT_NE(script->GetButton(), nullptr);
    EXPECT_EQ(RectTransform::Of(icon->node())->size(), (Vec2{48, 32}));  // sized on creation

    auto bigger = MakeSprite(64, 20);
    script->SetIcon(bigger);
    EXPECT_EQ(icon->sprite, bigger);
    EXPECT_EQ(RectTransform::Of(icon->node())->size(), (Vec2{64, 20}));

    // The tags must arrive in the label as written, neither stripped nor escaped.
    script->SetText("<b>Start</b>");
    EXPECT_EQ(label->text, "<b>Start</b>");
}

TEST_F(ToolbarButtons, AButtonWithoutIconOrTextIgnoresThem) {
    Node* b = MakeRect("Bare", canvas->node(), {0, 0}, {80, 80})->node();
    auto* script = b->AddComponent<TextButtonScript>();
    EXPECT_EQ(script->GetIcon(), nullptr);
    // Both setters have nothing to act on here; the test passes by getting through them and still
    // finding no label.
    script->SetIcon(MakeSprite(4, 4));
    script->SetText("x");
    EXPECT_EQ(script->GetText(), nullptr);
}

}  // namespace
