/*
 * Checks message bubbles attached to buttons, first alone and then under a ButtonMessageManager
 * that pops them up when a sub-scene has finished showing. Messages are added under a key and
 * marked before the show event; the hide event takes shown ones down and clears the marks that are
 * left. The tests invoke both events by hand, so no scene transition runs, and they read a
 * bubble's state from its scale, 0 when hidden and 1 when shown.
 */
#include <stdexcept>

#include "app/ui/messages/ButtonMessageManager.h"
#include "app/ui/messages/ButtonMessageScript.h"
#include "framework/popups/PopupFixture.h"
#include "framework/subscenes/SubScene.h"

namespace popuptest {

class ButtonMessageTest : public PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        Node* s = Node::Create("Menu");
        Node::Create("Canvas", s)->AddComponent<Canvas>();
        Node::Create("Content", s);
        scene = s->AddComponent<Wendor::SubScene>();
        templ = Load("templates/ui/ButtonMessage");
    }
    ButtonMessageScript* Make(const std::string& name) {
        Node* n = Instantiate(*templ, world.FindNode("Canvas"), {}, Quat{}, Vec3::One());
        n->SetName(name);
        return n->GetComponent<ButtonMessageScript>();
    }
    static float BubbleScale(ButtonMessageScript* m) { return m->bubble()->localScale().x; }
    // Fires the event that a finished scene transition would, so the manager reacts without one
    // being played.
    void ShowFinished() { scene->OnShowTransitionFinishedEvent.Invoke(); }
    void HideFinished() { scene->OnHideTransitionFinishedEvent.Invoke(); }

    Wendor::SubScene* scene = nullptr;
    TemplateHandle templ;
};

// The 24 steps are 0.4 s at 60 frames a second, which leaves 0.1 s to spare after the 0.3 s pop.
// Peak scale and tilt exist only midway, so they are sampled after each step.
TEST_F(ButtonMessageTest, BubblePopsWithOvershootWhileTheIconWigglesBackToRest) {
    ButtonMessageScript* m = Make("Rate");
    Step();
    EXPECT_FLOAT_EQ(BubbleScale(m), 0.0f);
    m->SetText("Rate us!");
    EXPECT_EQ(m->bubble()->Find("MessageText")->GetComponent<Label>()->text, "Rate us!");
    m->Show(0.3f);
    float peak = 0.0f, maxTilt = 0.0f;
    for (int i = 0; i < 24; ++i) {
        Step();
        peak = std::max(peak, BubbleScale(m));
        // Euler angles read from 0 to 360, so a tilt to the other side, say 350, is turned into
        // -10 before its size is taken.
        maxTilt = std::max(maxTilt, std::fabs(m->icon()->localEulerAngles().z > 180.0f
                                                  ? m->icon()->localEulerAngles().z - 360.0f
                                                  : m->icon()->localEulerAngles().z));
    }
    EXPECT_GT(peak, 1.0f);  // ease-out back overshoots
    EXPECT_FLOAT_EQ(BubbleScale(m), 1.0f);
    EXPECT_NEAR(maxTilt, 15.0f, 0.5f);
    EXPECT_NEAR(m->icon()->localEulerAngles().z, 0.0f, 1e-3f);
    m->Show(0.3f);  // already showing: nothing
    EXPECT_FLOAT_EQ(BubbleScale(m), 1.0f);

    m->Hide(0.3f);
    // The state flips as soon as hiding starts; the bubble itself needs the 0.3 s to shrink.
    EXPECT_FALSE(m->IsShowing());
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(BubbleScale(m), 0.0f);

    // With a duration of zero the scale is final when the call returns, without a step.
    m->Show(0.0f);
    EXPECT_FLOAT_EQ(BubbleScale(m), 1.0f);
    m->Hide(0.0f);
    EXPECT_FLOAT_EQ(BubbleScale(m), 0.0f);
}

// The limit of 1 is used up by b, whose mark is cleared as it shows. c keeps its mark until the
// hide event, so the second show event finds nothing to pop up.
TEST_F(ButtonMessageTest, WithMaxShownOneOnlyTheFirstMarkedPopsUpAndHidingClearsTheRest) {
    ButtonMessageScript* a = Make("A");
    ButtonMessageScript* b = Make("B");
    ButtonMessageScript* c = Make("C");
    ButtonMessageManager messages(scene, 1);
    messages.Add("a", a);
    messages.Add("b", b);
    messages.Add("c", c);
    messages.ShowAfterShowSceneTransition("b");
    messages.ShowAfterShowSceneTransition("c");
    ShowFinished();
    StepSeconds(1.0f);
    EXPECT_FALSE(a->IsShowing());
    EXPECT_TRUE(b->IsShowing());
    EXPECT_FALSE(c->IsShowing());
    EXPECT_FALSE(messages.Get("b").willShowAfterSceneShowTransition);
    EXPECT_TRUE(messages.Get("c").willShowAfterSceneShowTransition);

    HideFinished();
    EXPECT_FALSE(b->IsShowing());
    EXPECT_FLOAT_EQ(BubbleScale(b), 0.0f);  // at once
    EXPECT_FALSE(messages.Get("c").willShowAfterSceneShowTransition);
    ShowFinished();
    StepSeconds(1.0f);
    EXPECT_FALSE(c->IsShowing());
}

// A limit of -1 means none. a shows within the event itself; c is still waiting after 12 frames
// and is up after 30. b was added but not marked, so it stays hidden.
TEST_F(ButtonMessageTest, WithoutALimitMarkedMessagesPopUpOneAfterAnother) {
    ButtonMessageScript* a = Make("A");
    ButtonMessageScript* b = Make("B");
    ButtonMessageScript* c = Make("C");
    ButtonMessageManager messages(scene, -1);
    messages.Add("a", a);
    messages.Add("b", b);
    messages.Add("c", c);
    messages.ShowAfterShowSceneTransition("a");
    messages.ShowAfterShowSceneTransition("c");
    ShowFinished();
    EXPECT_TRUE(a->IsShowing());
    EXPECT_FALSE(c->IsShowing());
    Step(12);  // 0.2 s
    EXPECT_FALSE(c->IsShowing());
    Step(18);  // 0.5 s
    EXPECT_TRUE(c->IsShowing());
    EXPECT_FALSE(b->IsShowing());

    // Hiding during the routine stops it.
    messages.ShowAfterShowSceneTransition("b");
    messages.ShowAfterShowSceneTransition("c");
    HideFinished();
    ShowFinished();
    HideFinished();
    StepSeconds(1.0f);
    EXPECT_FALSE(b->IsShowing());
    EXPECT_FALSE(c->IsShowing());
}

// IsShowing drops at the press, yet the bubble still has some size 0.2 s later and is gone after
// 0.45 s, so a tap hides it with an animation and not at once.
TEST_F(ButtonMessageTest, TappingTheButtonTakesItsBubbleAway) {
    ButtonMessageScript* a = Make("A");
    ButtonMessageManager messages(scene, -1);
    messages.Add("a", a);
    a->Show(0.0f);
    Canvas::ForceUpdateCanvases();
    a->node()->GetComponent<Button>()->Press();
    EXPECT_FALSE(a->IsShowing());
    Step(12);
    EXPECT_GT(BubbleScale(a), 0.0f);
    StepSeconds(0.25f);
    EXPECT_FLOAT_EQ(BubbleScale(a), 0.0f);
}

// A key in use is refused with an exception instead of replacing its message, and marking an
// unknown key throws too instead of being ignored.
TEST_F(ButtonMessageTest, KeysAreUnique) {
    ButtonMessageManager messages(scene, 1);
    messages.Add("a", Make("A"));
    EXPECT_THROW(messages.Add("a", Make("B")), std::invalid_argument);
    EXPECT_THROW(messages.ShowAfterShowSceneTransition("missing"), std::out_of_range);
}

}  // namespace popuptest
