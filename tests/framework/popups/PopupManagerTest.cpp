/*
 * Tests the popup manager from its position arithmetic up to whole show and dismiss runs with
 * overlay, back key, touches and pooled templates. Most tests make a panel, show it through the
 * manager, step fixed frames and then check the node, the overlay and the shared list of reported
 * calls. That list takes both the callbacks of the popup's handler and the messages its node
 * receives, so it also proves their relative order. Tests clear it just before the action they
 * care about. Calls made while an animation runs behave differently from calls at rest, hence the
 * helper that steps until a popup has settled.
 */
#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/UiHitTester.h"
#include "framework/input/TouchInputManager.h"
#include "framework/popups/PopupFixture.h"
#include "framework/subscenes/SubSceneManager.h"
#include "framework/ui/popups/IPopupMessages.h"

namespace popuptest {

using Wendor::HPos;
using Wendor::PopupHandler;
using Wendor::PopupOptions;
using Wendor::VPos;

// Entries read "A.OnShown" for a message to the node and "A.handler.OnShown" for a handler
// callback.
std::vector<std::string> heard;  // what handlers and messages reported, in order

// Hears the popup messages of its own node.
class MessageProbe : public Component, public Wendor::IPopupMessages {
public:
    void OnShow() override { Log("OnShow"); }
    void OnShown() override { Log("OnShown"); }
    void OnDismiss() override { Log("OnDismiss"); }
    void OnHidden() override { Log("OnHidden"); }
    void OnBackButtonClick() override { Log("OnBackButtonClick"); }

private:
    void Log(const std::string& what) { heard.push_back(node()->name() + "." + what); }
};
// Registration lets the template text parsed further down name this type.
ENGINE_REGISTER_COMPONENT(MessageProbe);

class PopupManagerTest : public PopupFixture {
protected:
    void SetUp() override {
        // Global to the test program, so entries of an earlier test have to go first.
        heard.clear();
        PopupFixture::SetUp();
    }
    Node* Panel(const std::string& name, Vec2 size = {200, 100}) {
        // Made under the canvas and not under the popup parent, so a test can see that showing
        // moves the panel there.
        Node* n = MakePanel(name, world.FindNode("Canvas"), size);
        n->AddComponent<MessageProbe>();
        return n;
    }
    PopupHandler* Show(Node* panel, std::function<void(PopupOptions&)> options = nullptr) {
        PopupHandler* h = manager->ShowNode(panel, std::move(options));
        // The callbacks hold a copy of the name, not the node: the handler's OnHidden also comes
        // when the panel has been destroyed during its animation.
        const std::string name = panel->name();
        // Setting the callbacks after ShowNode is early enough, since nothing is reported until
        // frames are stepped.
        h->OnShown = [name] { heard.push_back(name + ".handler.OnShown"); };
        h->OnDismiss = [name] { heard.push_back(name + ".handler.OnDismiss"); };
        h->OnHidden = [name] { heard.push_back(name + ".handler.OnHidden"); };
        return h;
    }
    PopupHandler* ShowAndSettle(Node* panel, std::function<void(PopupOptions&)> options = nullptr) {
        PopupHandler* h = Show(panel, std::move(options));
        // Waits for the manager's default duration, so options that lengthen the transition would
        // need a longer wait.
        StepSeconds(manager->transitionDuration);
        EXPECT_TRUE(h->IsShowingAndTransitionFinished());
        return h;
    }
    // For handing a touch straight to the manager, without the input service.
    static Wendor::TouchEventArgs Began(Vec2 at) {
        Wendor::TouchEventArgs t;
        t.screenTouchPoint = at;
        t.phase = TouchPhase::Began;
        return t;
    }
};

TEST(PopupPositions, HiddenJustOutsideAndShownFlushWithTheSide) {
    // Parent 800 x 600, popup 200 x 100, origin in the parent's centre. At the top the popup hides
    // at 300 + 50 = 350 and rests at 300 - 50 = 250; at the left it hides at -(400 + 100) = -500
    // and rests at -(400 - 100) = -300.
    const Vec2 p{800, 600}, q{200, 100};
    struct Case {
        HPos h;
        VPos v;
        Vec3 hidden, shown;
    } cases[] = {
        {HPos::Center, VPos::Center, {0, 0, 0}, {0, 0, 0}},
        {HPos::Center, VPos::Top, {0, 350, 0}, {0, 250, 0}},
        {HPos::Center, VPos::Bottom, {0, -350, 0}, {0, -250, 0}},
        {HPos::Left, VPos::Center, {-500, 0, 0}, {-300, 0, 0}},
        {HPos::Right, VPos::Top, {500, 350, 0}, {300, 250, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 hidden = PopupManager::HiddenPosition(p, q, c.h, c.v);
        const Vec3 shown = PopupManager::ShownPosition(p, q, c.h, c.v, {10, -20});
        EXPECT_NEAR(hidden.x, c.hidden.x, 1e-3f);
        EXPECT_NEAR(hidden.y, c.hidden.y, 1e-3f);
        // The offset {10, -20} moves only the resting place: right and top rests at {310, 230},
        // while its hidden position stays {500, 350}.
        EXPECT_NEAR(shown.x, c.shown.x + 10, 1e-3f);
        EXPECT_NEAR(shown.y, c.shown.y - 20, 1e-3f);
    }
}

TEST_F(PopupManagerTest, SlidesInFromTheTopThenRestsInteractableWithTheOverlayDimming) {
    Node* a = Panel("A");
    PopupHandler* h = Show(a);
    EXPECT_TRUE(manager->IsShowing(h));
    EXPECT_TRUE(manager->IsShowing(a));
    EXPECT_EQ(manager->FindPopupNode(h), a);
    EXPECT_EQ(manager->FindPopupHandler(a), h);
    EXPECT_FALSE(h->IsShowingAndTransitionFinished());
    EXPECT_EQ(a->parent(), popups->node());
    EXPECT_FLOAT_EQ(a->GetComponent<CanvasGroup>()->alpha, 0.0f);  // hidden for its first frame
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(overlayNode()->activeSelf());

    Step();  // the move starts: from just above the parent
    EXPECT_EQ(heard, std::vector<std::string>{"A.OnShow"});
    // Half the parent's height plus half the panel's: 300 + 50.
    EXPECT_NEAR(a->localPosition().y, 350.0f, 1e-3f);
    EXPECT_FLOAT_EQ(a->GetComponent<CanvasGroup>()->alpha, 1.0f);
    EXPECT_FALSE(a->GetComponent<CanvasGroup>()->interactable);

    // Partway through, both the position and the overlay's alpha must lie strictly between their
    // start and end values.
    Step(4);
    EXPECT_LT(a->localPosition().y, 350.0f);
    EXPECT_GT(a->localPosition().y, 0.0f);
    EXPECT_GT(manager->overlay()->color.a, 0.0f);
    EXPECT_LT(manager->overlay()->color.a, manager->initialOverlayAlpha());

    StepSeconds(0.3f);
    EXPECT_NEAR(a->localPosition().y, 0.0f, 1e-4f);
    EXPECT_TRUE(a->GetComponent<CanvasGroup>()->interactable);
    EXPECT_FLOAT_EQ(manager->overlay()->color.a, manager->initialOverlayAlpha());
    EXPECT_NEAR(manager->initialOverlayAlpha(), 0.7f, 0.01f);  // as authored in the template
    EXPECT_TRUE(h->IsShowingAndTransitionFinished());
    // The handler's callback comes before the message to the node.
    EXPECT_EQ(heard, (std::vector<std::string>{"A.OnShow", "A.handler.OnShown", "A.OnShown"}));
}

TEST_F(PopupManagerTest, OverlayLiesBelowTheNewestPopupAndMovesBackWhenItLeaves) {
    // Wider than B on purpose: A spans x 100 to 700 and B only 300 to 500, which leaves a part of
    // A visible beside B.
    Node* a = Panel("A", {600, 400});
    Node* b = Panel("B");
    PopupHandler* ha = ShowAndSettle(a);
    PopupHandler* hb = ShowAndSettle(b);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"A", "PopupOverlay", "B"}));
    // The second popup does not fade the overlay in again.
    EXPECT_FLOAT_EQ(manager->overlay()->color.a, manager->initialOverlayAlpha());

    // The lower popup is dimmed and cannot be touched: its visible part is covered by the overlay.
    Canvas::ForceUpdateCanvases();
    // x = 150 lies on A but outside B, so the first hit shows whether the overlay covers A.
    auto hit = UiHitTester::RaycastFirst({400 - 250, 300});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node.get(), overlayNode());

    // Dismissing the lower one leaves the overlay where it is.
    ha->Dismiss();
    StepSeconds(0.3f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"PopupOverlay", "B"}));
    EXPECT_TRUE(overlayNode()->activeSelf());
    EXPECT_FLOAT_EQ(manager->overlay()->color.a, manager->initialOverlayAlpha());

    // Show A again, then dismiss the top (A): while it leaves the overlay stays; once it has left
    // the overlay sits directly below B again.
    ha = ShowAndSettle(a);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"B", "PopupOverlay", "A"}));
    ha->Dismiss();
    // Three frames into the dismissal A is still active and the overlay has not moved yet.
    Step(3);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"B", "PopupOverlay", "A"}));
    StepSeconds(0.3f);
    EXPECT_EQ(ActiveOrder(), (std::vector<std::string>{"PopupOverlay", "B"}));
    EXPECT_TRUE(manager->IsShowing(hb));

    // The last one takes the overlay away with it, fading.
    hb->Dismiss();
    // Far enough into the fade for the alpha to have dropped, but not far enough for the overlay
    // to be switched off.
    Step(5);
    EXPECT_TRUE(overlayNode()->activeSelf());
    EXPECT_LT(manager->overlay()->color.a, manager->initialOverlayAlpha());
    StepSeconds(0.3f);
    EXPECT_FALSE(overlayNode()->activeSelf());
    EXPECT_FALSE(manager->IsShowing());
}

TEST_F(PopupManagerTest, WithoutOverlayTheFirstPopupLeavesItOffAndALaterOneDoesNotChangeIt) {
    ShowAndSettle(Panel("A"), [](PopupOptions& o) { o.SetShowOverlay(false); });
    EXPECT_FALSE(overlayNode()->activeSelf());
    // B uses the default options, which would turn the overlay on if B were the first popup.
    ShowAndSettle(Panel("B"));  // not the first: the overlay stays as it is
    EXPECT_FALSE(overlayNode()->activeSelf());
}

TEST_F(PopupManagerTest, BackKeyIsSwallowedDuringAnimationsThenGoesToThePopupOrClosesIt) {
    EXPECT_FALSE(manager->OnBackButtonClick());  // nothing shows: the navigator handles it

    Node* a = Panel("A");
    PopupHandler* h = Show(a);
    Step(3);
    heard.clear();
    // True means the key was consumed, so the navigator must not act on it, even though no popup
    // hears of it.
    EXPECT_TRUE(manager->OnBackButtonClick());
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(manager->IsShowing(h));

    StepSeconds(0.3f);
    heard.clear();
    EXPECT_TRUE(manager->OnBackButtonClick());
    EXPECT_EQ(heard, std::vector<std::string>{"A.OnBackButtonClick"});
    EXPECT_TRUE(manager->IsShowing(h));

    Node* b = Panel("B");
    PopupHandler* hb =
        ShowAndSettle(b, [](PopupOptions& o) { o.SetDismissOnBackButtonClick(true); });
    heard.clear();
    // With the dismiss option the key closes the popup, and the node gets no OnBackButtonClick
    // message.
    EXPECT_TRUE(manager->OnBackButtonClick());
    EXPECT_FALSE(manager->IsShowing(hb));
    EXPECT_EQ(heard, (std::vector<std::string>{"B.handler.OnDismiss", "B.OnDismiss"}));
    // During B's dismissal the key is swallowed again, and A hears nothing.
    heard.clear();
    EXPECT_TRUE(manager->OnBackButtonClick());
    EXPECT_TRUE(heard.empty());
}

TEST_F(PopupManagerTest, TouchOutsideClosesOnlyWhenAskedAndNeverOnThePopupItself) {
    // The panel covers x 300 to 500 and y 250 to 350, its child x 380 to 420 and y 280 to 320. So
    // onChild hits a nested node, which must count as part of the popup, and onPanel hits the
    // panel beside the child.
    const Vec2 outside{60, 60}, onChild{400, 300}, onPanel{480, 300};
    struct Case {
        bool dismissOnTouchOutside;
        Vec2 at;
        bool closes;
    } cases[] = {
        {true, outside, true},
        {true, onChild, false},
        {true, onPanel, false},
        {false, outside, false},
    };
    for (const auto& c : cases) {
        Node* a = Panel("A");
        PopupHandler* h = ShowAndSettle(
            a, [&](PopupOptions& o) { o.SetDismissOnTouchOutside(c.dismissOnTouchOutside); });
        // The touch is tested against the laid-out rectangles, so the layout is brought up to date
        // first.
        Canvas::ForceUpdateCanvases();
        auto touch = Began(c.at);
        manager->OnScreenTouched(touch);
        // Checked without stepping, because IsShowing turns false as soon as the dismissal begins.
        EXPECT_EQ(!manager->IsShowing(h), c.closes) << c.at.x << "," << c.at.y;
        // Popups that stayed open are closed here, so the next row starts with an empty stack.
        if (manager->IsShowing(h)) h->Dismiss();
        StepSeconds(0.3f);
        world.DestroyImmediate(a);
    }
}

TEST_F(PopupManagerTest, TouchesThatDidNotJustBeginOrCameDuringAnAnimationDoNothing) {
    Node* a = Panel("A");
    PopupHandler* h = Show(a, [](PopupOptions& o) { o.SetDismissOnTouchOutside(true); });
    Step(3);
    auto began = Began({60, 60});
    manager->OnScreenTouched(began);
    EXPECT_TRUE(manager->IsShowing(h));
    StepSeconds(0.3f);
    // Same point, same popup, now at rest: only the phase differs from a touch that would close
    // it.
    auto moved = Began({60, 60});
    moved.phase = TouchPhase::Moved;
    manager->OnScreenTouched(moved);
    EXPECT_TRUE(manager->IsShowing(h));
}

TEST_F(PopupManagerTest, AFingerDownOutsideThroughTheInputServiceClosesThePopup) {
    PopupHandler* h =
        ShowAndSettle(Panel("A"), [](PopupOptions& o) { o.SetDismissOnTouchOutside(true); });
    // Nothing is called on the manager here; the touch has to reach it through the input service
    // during the Step.
    Input::InjectTouch(0, {60, 60}, TouchAction::Down);
    Step();
    EXPECT_FALSE(manager->IsShowing(h));
    // Lifts the finger again so that the touch ends within the test.
    Input::InjectTouch(0, {60, 60}, TouchAction::Up);
    Step();
}

TEST_F(PopupManagerTest, WithATouchInputManagerItsRawTouchesCloseThePopup) {
    Node* tim = Node::Create("TouchInputManager");
    tim->AddComponent<Wendor::TouchInputManager>();
    PopupHandler* h =
        ShowAndSettle(Panel("A"), [](PopupOptions& o) { o.SetDismissOnTouchOutside(true); });
    // Subscribed while a popup that closes on outside touches is showing; the count falls back to
    // 0 once the popup starts to leave.
    EXPECT_EQ(Wendor::TouchInputManager::instance->OnTouched.Count(), 1u);
    Input::InjectTouch(0, {60, 60}, TouchAction::Down);
    Step();
    EXPECT_FALSE(manager->IsShowing(h));
    EXPECT_EQ(Wendor::TouchInputManager::instance->OnTouched.Count(), 0u);  // unsubscribed
    Input::InjectTouch(0, {60, 60}, TouchAction::Up);
    Step();
}

TEST_F(PopupManagerTest, IsTheNavigatorsBackKeyHandler) {
    EXPECT_EQ(Wendor::SubSceneManager::GetBackKeyHandler(), manager);
    // The manager has to withdraw itself when destroyed, or the navigator would keep a pointer to
    // a dead object.
    world.DestroyImmediate(manager->node());
    EXPECT_EQ(Wendor::SubSceneManager::GetBackKeyHandler(), nullptr);
}

TEST_F(PopupManagerTest, AnimationsStillRunningAfterAnotherEndsKeepTheBackKeySwallowed) {
    PopupHandler* a = ShowAndSettle(Panel("A"));
    a->Dismiss();
    Step();
    PopupHandler* b = Show(Panel("B"));  // B's move starts two frames after A's
    bool aHidden = false;
    // Replaces the callback set by ShowAndSettle, so the loop below stops in the very frame in
    // which A is hidden.
    a->OnHidden = [&] { aHidden = true; };
    while (!aHidden) Step();
    EXPECT_FALSE(b->IsShowingAndTransitionFinished());
    // A's end must not count as the end of B's animation; one shared flag cleared by A would fail
    // here.
    EXPECT_TRUE(manager->IsDoingTransition());
    heard.clear();
    EXPECT_TRUE(manager->OnBackButtonClick());
    EXPECT_TRUE(heard.empty());
    StepSeconds(0.1f);
    EXPECT_TRUE(b->IsShowingAndTransitionFinished());
}

TEST_F(PopupManagerTest, APopupWithoutGroupIsReportedAndStillShown) {
    Node* bare = Node::Create("Bare", world.FindNode("Canvas"));
    RectTransform::Of(bare)->SetSizeDelta({100, 100});
    PopupHandler* h = manager->ShowNode(bare);
    // The manager adds the missing group itself, since it needs one for alpha and interactability.
    EXPECT_NE(bare->GetComponent<CanvasGroup>(), nullptr);
    StepSeconds(0.3f);
    EXPECT_TRUE(h->IsShowingAndTransitionFinished());
}

TEST_F(PopupManagerTest, ZeroLengthDismissalCompletesInTheSameCall) {
    Node* a = Panel("A");
    PopupHandler* h = ShowAndSettle(a);
    heard.clear();
    manager->Dismiss(a, [](PopupOptions& o) { o.SetTransitionDuration(0.0f); });
    // All four calls arrive before Dismiss returns; no frame is stepped in between.
    EXPECT_EQ(heard, (std::vector<std::string>{"A.handler.OnDismiss", "A.OnDismiss",
                                               "A.handler.OnHidden", "A.OnHidden"}));
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(overlayNode()->activeSelf());
    // The instant path has to finish the transition too, or the back key would stay swallowed.
    EXPECT_FALSE(manager->IsDoingTransition());
    // The handler belonged to a recycled record: its callbacks are gone.
    EXPECT_FALSE(h->OnShown);
    EXPECT_FALSE(h->OnDismiss);
    EXPECT_FALSE(h->OnHidden);
    EXPECT_FALSE(manager->IsShowing(h));
}

TEST_F(PopupManagerTest, ZeroLengthShowRestsAfterItsFirstFrames) {
    Node* a = Panel("A");
    PopupHandler* h = Show(a, [](PopupOptions& o) { o.SetTransitionDuration(0.0f); });
    // Unlike a zero-length dismissal, a zero-length show still needs frames, because a popup
    // spends its first one hidden.
    Step(3);
    EXPECT_TRUE(h->IsShowingAndTransitionFinished());
    EXPECT_NEAR(a->localPosition().y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(manager->overlay()->color.a, manager->initialOverlayAlpha());
}

TEST_F(PopupManagerTest, ShowingEndsWhenDismissIsCalledButHiddenFollowsTheAnimation) {
    Node* a = Panel("A");
    PopupHandler* h = ShowAndSettle(a);
    heard.clear();
    // Options given at dismissal choose the side the popup leaves by, whatever side it came from.
    h->Dismiss(
        [](PopupOptions& o) { o.SetAfterShowHPos(HPos::Right).SetAfterShowVPos(VPos::Center); });
    EXPECT_FALSE(manager->IsShowing(h));
    EXPECT_FALSE(manager->IsShowing(a));
    EXPECT_TRUE(manager->IsDoingTransition());
    EXPECT_EQ(heard, (std::vector<std::string>{"A.handler.OnDismiss", "A.OnDismiss"}));
    // A second start would report OnDismiss again; the size check below still finds two entries.
    h->Dismiss();  // already leaving: ignored
    Step(5);
    EXPECT_GT(a->localPosition().x, 0.0f);  // leaves to the right
    EXPECT_EQ(heard.size(), 2u);
    StepSeconds(0.3f);
    EXPECT_EQ(heard.back(), "A.OnHidden");
    // Half the parent's width plus half the panel's: 400 + 100.
    EXPECT_NEAR(a->localPosition().x, 500.0f, 1e-3f);
    EXPECT_FALSE(manager->IsDoingTransition());
}

TEST_F(PopupManagerTest, DismissingDuringTheShowStopsItAndTheRecordIsReusedCleared) {
    Node* a = Panel("A");
    PopupHandler* h = Show(a);
    // The slide has started by now, so the dismissal interrupts a running animation.
    Step(2);
    h->Dismiss();
    StepSeconds(0.3f);
    // OnShown never came: the show was cut short.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "A.handler.OnShown"), 0);
    EXPECT_EQ(heard.back(), "A.OnHidden");
    EXPECT_FALSE(manager->IsDoingTransition());

    // Calls the manager directly, because the Show helper would fill in the callbacks and hide
    // whether they had been cleared.
    PopupHandler* again = manager->ShowNode(Panel("B"));
    EXPECT_EQ(again, h);  // the pooled record came back, reset
    EXPECT_FALSE(again->OnHidden);
}

TEST_F(PopupManagerTest, ScaleAndFadeRunAlongTheMove) {
    Node* a = Panel("A");
    Show(a, [](PopupOptions& o) {
        o.SetScaleShowTransition(true).SetFadeShowTransition(true).SetScaleHideTransition(true);
    });
    Step();
    // The first frame of the move starts at the hidden scale with alpha 0; without the fade option
    // the alpha would already be 1 here.
    EXPECT_NEAR(a->localScale().x, PopupManager::HIDDEN_SCALE, 1e-6f);
    EXPECT_FLOAT_EQ(a->GetComponent<CanvasGroup>()->alpha, 0.0f);
    StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(a->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(a->GetComponent<CanvasGroup>()->alpha, 1.0f);
    manager->Dismiss(a);
    Step(6);
    EXPECT_LT(a->localScale().x, 1.0f);
}

TEST_F(PopupManagerTest, TemplatePopupsComeFromThePoolFilledBeforeShowingAndGoBack) {
    auto templ = Template::Parse(R"({"name": "Note", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 200]}, {"type": "CanvasGroup"},
        {"type": "Image"}, {"type": "MessageProbe"}]})",
                                 "test/Note");
    Node* filled = nullptr;
    PopupHandler* h = manager->ShowTemplate(templ, [&](Node* n) {
        filled = n;
        // The fill function runs inside ShowTemplate and before the node hears OnShow, so content
        // can be set before the popup reacts to being shown.
        EXPECT_TRUE(heard.empty());
    });
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(manager->FindPopupNode(h), filled);
    EXPECT_EQ(filled->parent(), popups->node());
    StepSeconds(0.3f);
    h->Dismiss();
    StepSeconds(0.3f);
    // Once hidden, the instance goes back to the template pool instead of being destroyed.
    EXPECT_EQ(Wendor::TemplatePool::instance->PooledCount(templ), 1u);
    Node* second = nullptr;
    manager->ShowTemplate(templ, [&](Node* n) { second = n; });
    // The same node comes back, so a fill function has to overwrite whatever an earlier use left
    // in it.
    EXPECT_EQ(second, filled);
}

TEST_F(PopupManagerTest, TimeScaleZeroDoesNotStopPopupsThatIgnoreIt) {
    Time::setTimeScale(0.0f);
    PopupHandler* h = Show(Panel("A"));
    // Counts frames, not scaled time, so the popup has to finish even though scaled time stands
    // still.
    StepSeconds(0.3f);
    EXPECT_TRUE(h->IsShowingAndTransitionFinished());
    // The time scale is global, so it is put back before other tests run.
    Time::setTimeScale(1.0f);
}

TEST(PopupManagerCreation, FailsWithoutParentRectNamingItsNode) {
    World world;
    Node* n = Node::Create("Popups Here");
    // Added to an inactive node so that the manager's start-up check runs in SetActive below,
    // where the exception can be caught.
    n->SetActive(false);
    n->AddComponent<PopupManager>();
    try {
        n->SetActive(true);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The node's name in the message tells which object in a scene lacks its parentRect.
        EXPECT_NE(std::string(e.what()).find("Popups Here"), std::string::npos) << e.what();
    }
}

TEST_F(PopupManagerTest, APopupDestroyedDuringItsAnimationIsLetGoAndTheBackKeyWorksAgain) {
    struct Case {
        const char* when;
        // Used only when dismissFirst is false; the dismissal row steps its own fixed number of
        // frames.
        int framesIntoShow;  // destroyed this many frames after ShowNode
        bool dismissFirst;   // ... or during its dismissal
    };
    const Case cases[] = {
        {"before its first frame", 0, false},
        {"while it slides in", 4, false},
        {"while it leaves", 0, true},
    };
    for (const Case& c : cases) {
        TearDown();
        // Sets the fixture up again by hand, so each row starts with a new manager and an empty
        // list.
        SetUp();
        Node* below = Panel("Below");
        ShowAndSettle(below);
        Node* a = Panel("A");
        PopupHandler* h = Show(a);
        if (c.dismissFirst) {
            StepSeconds(manager->transitionDuration);
            manager->Dismiss(h);
            Step(3);
        } else {
            Step(c.framesIntoShow);
        }
        // Makes sure the panel is destroyed in the middle of a transition; otherwise the row would
        // prove nothing.
        ASSERT_TRUE(manager->IsDoingTransition()) << c.when;
        heard.clear();
        // Removes the node without telling the manager, which gets two frames to notice and clean
        // up.
        world.DestroyImmediate(a);
        Step(2);
        EXPECT_FALSE(manager->IsDoingTransition()) << c.when;
        // The destroyed popup has left the stack, and the one below it is untouched.
        EXPECT_EQ(manager->StackNodes(), std::vector<Node*>{below}) << c.when;
        EXPECT_NE(std::find(heard.begin(), heard.end(), "A.handler.OnHidden"), heard.end())
            << c.when << ": the caller hears the end";
        // The key reaches the popup below again instead of being swallowed for good.
        heard.clear();
        // Were the transition still counted as running, this would also return true, so the
        // message checked next is what tells the two apart.
        EXPECT_TRUE(manager->OnBackButtonClick());
        EXPECT_EQ(heard, std::vector<std::string>{"Below.OnBackButtonClick"}) << c.when;
        // And the overlay lies below the remaining popup.
        const auto order = ActiveOrder();
        // Guards the call to back() and expects at least the overlay and the remaining popup.
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order.back(), "Below") << c.when;
    }
}

}  // namespace popuptest
