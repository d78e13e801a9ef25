// Visibility: immediate changes, tween fades to their end values, stepwise fades, real time.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "framework/graphics/SpriteVisibility.h"
#include "framework/graphics/UiVisibility.h"

using namespace engine;
using namespace Wendor;

namespace {

// Shows, hides and fades a panel in steps of 0.1 s and checks alpha, the active flag and the
// callbacks. Fades come in two forms that count time differently. The tween forms start at once,
// and their first frame only applies the start value. The Routine forms have to be started by a
// component, here Runner, and move from their first frame on. Both belong to the same visibility
// component, so a later call on it replaces a fade of either form.
class VisibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(0.1f);
        Time::Reset();
        world = std::make_unique<World>();
        element = Node::Create("Panel");
        vis = element->AddComponent<UiVisibility>();
        // Read after the component is added, because UiVisibility makes the group when the node
        // has none.
        group = element->GetComponent<CanvasGroup>();
    }
    void TearDown() override {
        world.reset();
        Time::SetFixedDelta(0.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    std::unique_ptr<World> world;
    Node* element = nullptr;
    UiVisibility* vis = nullptr;
    CanvasGroup* group = nullptr;
};

// An element counts as visible only when it is active and its alpha is above 0. With
// deactivateOnHide off, the last lines leave it active at alpha 0, and it still reads as not
// visible.
TEST_F(VisibilityTest, ImmediateChangesFollowTheActiveRule) {
    ASSERT_NE(group, nullptr);  // made when the node had none
    EXPECT_TRUE(vis->IsVisible());
    vis->Hide();
    EXPECT_FALSE(element->activeSelf());
    EXPECT_EQ(group->alpha, 0.0f);
    vis->Show();
    EXPECT_TRUE(element->activeSelf());
    EXPECT_EQ(group->alpha, 1.0f);
    vis->SetAlpha(0.4f);
    EXPECT_FLOAT_EQ(vis->GetAlpha(), 0.4f);
    vis->SetVisible(false);
    EXPECT_FALSE(vis->IsVisible());

    vis->deactivateOnHide = false;
    vis->SetAlpha(0.0f);  // from an inactive node: it stays inactive, as nothing shows
    EXPECT_FALSE(element->activeSelf());
    vis->Show();
    vis->SetAlpha(0.0f);
    EXPECT_TRUE(element->activeSelf());
    EXPECT_FALSE(vis->IsVisible());
}

// After two frames only 0.1 of the 0.3 s counts, so alpha is about 2/3. Seven frames are more than
// the fade needs, which also shows that the callback does not repeat.
TEST_F(VisibilityTest, AFadeOutEndsAtZeroAndDeactivatesUnlessToldNotTo) {
    for (bool deactivate : {true, false}) {
        // The first pass leaves the element inactive at alpha 0, so the second needs it shown
        // again.
        vis->Show();
        vis->deactivateOnHide = deactivate;
        int completions = 0;
        vis->FadeOut(0.3f, Ease::Linear, [&] { ++completions; });
        Frames(2);
        EXPECT_GT(group->alpha, 0.0f);
        EXPECT_LT(group->alpha, 1.0f);
        EXPECT_TRUE(element->activeSelf());
        Frames(5);
        EXPECT_EQ(group->alpha, 0.0f);
        EXPECT_EQ(element->activeSelf(), !deactivate);
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(vis->IsFading());
    }
}

// An inactive element shows nothing, so GetAlpha gives 0 although the group still holds 1. FadeIn
// starts from what was seen, not from the group's value, or there would be nothing to fade.
TEST_F(VisibilityTest, AnInactiveElementReadsZeroAndFadesInFromThere) {
    element->SetActive(false);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(vis->GetAlpha(), 0.0f);
    vis->FadeIn(1.0f);
    EXPECT_TRUE(element->activeSelf());
    EXPECT_EQ(group->alpha, 0.0f);
    Frames(6);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4);  // the first step only applies the start
    Frames(10);
    EXPECT_EQ(group->alpha, 1.0f);
}

TEST_F(VisibilityTest, SetAlphaDuringAFadeStopsIt) {
    int completions = 0;
    vis->FadeOut(1.0f, Ease::Linear, [&] { ++completions; });
    Frames(3);
    vis->SetAlpha(0.5f);
    // Two seconds, longer than the fade would have needed. An alpha still at 0.5 shows that it was
    // stopped, and a stopped fade does not call its callback.
    Frames(20);
    EXPECT_EQ(group->alpha, 0.5f);
    EXPECT_TRUE(element->activeSelf());
    EXPECT_EQ(completions, 0);
}

// The start value is set within the call, before a frame runs. After three frames two count, so
// alpha is 0.2 / 0.5 = 0.4.
TEST_F(VisibilityTest, HideAndFadeInRestartsAVisibleElementFromZero) {
    vis->HideAndFadeIn(0.5f);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_TRUE(element->activeSelf());
    Frames(3);
    EXPECT_NEAR(group->alpha, 0.4f, 1e-4);
    vis->ShowAndFadeOut(0.5f);
    EXPECT_EQ(group->alpha, 1.0f);
    Frames(10);
    EXPECT_FALSE(element->activeSelf());
}

// Any alpha below 1 switches interaction off, even 0.99, so an element takes no input until it is
// fully faded in.
TEST_F(VisibilityTest, ATransparentElementIsNotInteractableWhenAsked) {
    vis->notInteractableIfTransparent = true;
    vis->SetAlpha(0.99f);
    EXPECT_FALSE(group->interactable);
    vis->SetAlpha(1.0f);
    EXPECT_TRUE(group->interactable);
    vis->notInteractableIfTransparent = false;
    vis->SetAlpha(0.5f);
    EXPECT_TRUE(group->interactable);
}

// At time scale 0 the first fade stays at its start for all ten frames. The second call begins a
// new fade after the flag is set, and that one finishes.
TEST_F(VisibilityTest, FadesOnRealTimeRunWhileTheGameIsPaused) {
    Time::setTimeScale(0.0f);
    vis->FadeOut(0.3f);
    Frames(10);
    EXPECT_EQ(group->alpha, 1.0f);
    vis->ignoreTimeScale = true;
    vis->FadeOut(0.3f);
    Frames(10);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(element->activeSelf());
}

TEST_F(VisibilityTest, SpriteVisibilityFadesOnlyTheSpritesAlpha) {
    Node* n = Node::Create("Sprite");
    auto* s = n->AddComponent<SpriteRenderer>();
    s->color = {0.2f, 0.4f, 0.6f, 1.0f};
    auto* sv = n->AddComponent<SpriteVisibility>();
    sv->FadeOut(0.2f);
    // Two frames, of which one counts: 0.1 of 0.2 s, so alpha is halfway. The colour channels must
    // come through the fade unchanged, as alpha shares one value with them.
    Frames(2);
    EXPECT_NEAR(s->color.a, 0.5f, 1e-4);
    EXPECT_EQ(s->color.r, 0.2f);
    EXPECT_EQ(s->color.b, 0.6f);
    Frames(5);
    EXPECT_FALSE(n->activeSelf());
    EXPECT_EQ(s->color.a, 0.0f);
    EXPECT_EQ(s->color.g, 0.4f);
}

// Runs a stepwise fade and notes when it finished.
class Runner : public Component {
public:
    // The frame in which the awaited fade ended, or -1 while it has not.
    int finishedAt = -1;
    // The fade is handed over by value and moved into the await, so this routine holds it until it
    // ends and only then notes the frame.
    Routine Run(Routine fade) {
        co_await std::move(fade);
        finishedAt = static_cast<int>(Time::frameCount());
    }
};

// Runner sits on a node of its own, apart from the panel that the fade deactivates. Alpha goes
// 2/3, 1/3, 0 in frames 2, 3 and 4, and the routine ends in frame 5.
TEST_F(VisibilityTest, StepwiseFadesLandExactlyOnTheirEnd) {
    auto* runner = Node::Create("Runner")->AddComponent<Runner>();
    Frames(1);
    runner->StartRoutine(runner->Run(vis->FadeOutRoutine(0.3f)));  // in frame 1's aftermath
    Frames(2);
    EXPECT_NEAR(group->alpha, 1.0f / 3.0f, 1e-5);
    Frames(3);
    EXPECT_EQ(group->alpha, 0.0f);
    EXPECT_FALSE(element->activeSelf());
    EXPECT_EQ(runner->finishedAt, 5);  // three steps of 1/3, then the check that ends it

    runner->finishedAt = -1;
    runner->StartRoutine(runner->Run(vis->FadeInRoutine(0.2f)));
    EXPECT_TRUE(element->activeSelf());  // activated when started, from 0
    EXPECT_EQ(group->alpha, 0.0f);
    // Two steps of 1/2 and the closing check take three frames, so four are enough.
    Frames(4);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_GT(runner->finishedAt, 0);

    // A stepwise fade on real time moves at time scale 0.
    Time::setTimeScale(0.0f);
    vis->ignoreTimeScale = true;
    runner->StartRoutine(runner->Run(vis->HideAndFadeInRoutine(0.2f)));
    EXPECT_EQ(group->alpha, 0.0f);
    Frames(4);
    EXPECT_EQ(group->alpha, 1.0f);
}

// Each row starts one of the three routine forms, lets it run for 0.2 of its 1 s and then makes a
// different call.
TEST_F(VisibilityTest, ANewCallCancelsARunningStepwiseFade) {
    // A stepwise fade runs for two frames, then another call is made; the call's result stays.
    enum class Form { FadeIn, FadeOut, HideAndFadeIn };
    struct Case {
        const char* what;
        Form form;
        std::function<void(UiVisibility&)> call;
        bool active;
        // Cancel leaves alpha where it stands, so its row has no fixed value and uses -1 as a mark
        // for that. After two steps of a fade in, that is about 0.2.
        float alpha;  // < 0: where the fade was when cancelled
    };
    const Case cases[] = {
        {"Show during FadeOutRoutine", Form::FadeOut, [](UiVisibility& v) { v.Show(); }, true,
         1.0f},
        {"SetAlpha(0.5) during FadeOutRoutine", Form::FadeOut,
         [](UiVisibility& v) { v.SetAlpha(0.5f); }, true, 0.5f},
        {"Hide during HideAndFadeInRoutine", Form::HideAndFadeIn, [](UiVisibility& v) { v.Hide(); },
         false, 0.0f},
        {"FadeOut during FadeInRoutine", Form::FadeIn, [](UiVisibility& v) { v.FadeOut(0.2f); },
         false, 0.0f},
        {"Cancel during FadeInRoutine", Form::FadeIn, [](UiVisibility& v) { v.Cancel(); }, true,
         -1.0f},
    };
    for (const Case& c : cases) {
        // The fixture is rebuilt by hand for each row, so that no fade, flag or alpha carries over
        // from the row before.
        TearDown();
        SetUp();
        auto* runner = Node::Create("Runner")->AddComponent<Runner>();
        // A fade in needs a hidden element to start from; on a visible one it would have nowhere
        // to go.
        if (c.form == Form::FadeIn) vis->Hide();
        Frames(1);
        Routine fade = c.form == Form::FadeIn    ? vis->FadeInRoutine(1.0f)
                       : c.form == Form::FadeOut ? vis->FadeOutRoutine(1.0f)
                                                 : vis->HideAndFadeInRoutine(1.0f);
        runner->StartRoutine(runner->Run(std::move(fade)));
        Frames(2);
        EXPECT_TRUE(vis->IsFading()) << c.what;
        const float before = group->alpha;
        c.call(*vis);
        // Long enough for the cancelled fade to have reached its end if it were still running, and
        // for the new 0.2 s fade out to finish.
        Frames(15);
        EXPECT_EQ(element->activeSelf(), c.active) << c.what;
        EXPECT_FLOAT_EQ(group->alpha, c.alpha < 0.0f ? before : c.alpha) << c.what;
        EXPECT_FALSE(vis->IsFading()) << c.what;
    }
}

// The fade would need about ten more frames, so a finish within three shows that destroying the
// element ended it and let the waiting routine go on.
TEST_F(VisibilityTest, AStepwiseFadeEndsWithItsDestroyedElement) {
    auto* runner = Node::Create("Runner")->AddComponent<Runner>();
    Frames(1);
    runner->StartRoutine(runner->Run(vis->FadeOutRoutine(1.0f)));
    Frames(2);
    // The fixture's element, vis and group pointers are dead from here on, so the test reads only
    // the runner.
    world->DestroyImmediate(element);
    Frames(3);  // the runner's routine goes on; it must not touch the destroyed component
    EXPECT_GT(runner->finishedAt, 0);
}

}  // namespace
