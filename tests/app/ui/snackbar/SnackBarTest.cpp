/*
 * Tests a message bar that slides into view, stays for a time set by its length and slides out
 * again, while further messages wait in a queue. Each test calls Show or a dismiss method, steps
 * the clock, and reads the status, the text and the bar's y offset, which is 96 when hidden and 0
 * when fully shown. Check times lie a little before or after an expected change, so altering the
 * slide or display durations affects several tests.
 */
#include "app/ui/snackbar/SnackBar.h"
#include "engine/ui/UiHitTester.h"
#include "framework/popups/PopupFixture.h"

namespace popuptest {

class SnackBarTest : public PopupFixture {
protected:
    void SetUp() override {
        PopupFixture::SetUp();
        Node* n = Instantiate(*Load("templates/ui/SnackBar"), world.FindNode("Canvas"), {}, Quat{},
                              Vec3::One());
        bar = n->GetComponent<SnackBar>();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use bar
        // unchecked.
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(SnackBar::instance, bar);
    }
    // Rounds to the nearest whole frame, as a plain cast could turn 8.99 frames into 8.
    void Run(float seconds) { Step(static_cast<int>(std::lround(seconds / FRAME))); }
    float y() const { return RectTransform::Of(bar->node())->anchoredPosition().y; }
    std::string text() const { return bar->node()->Find("Text")->GetComponent<Label>()->text; }

    SnackBar* bar = nullptr;
};

using S = SnackBar::Status;
using L = SnackBar::Length;

// For Indefinite, 0 stands for no time limit, not for leaving at once.
TEST_F(SnackBarTest, DurationsPerLength) {
    EXPECT_EQ(SnackBar::GetDurationSeconds(L::Short), 2.0f);
    EXPECT_EQ(SnackBar::GetDurationSeconds(L::Long), 3.5f);
    EXPECT_EQ(SnackBar::GetDurationSeconds(L::Indefinite), 0.0f);
}

// With 0.2 s of sliding and 2 s on show, the bar starts to leave at 2.2 s. The checks fall at 0.1,
// 0.25, 2.05, 2.25 and 2.55 s. The message counts as finished when the slide-out begins, not when
// it ends.
TEST_F(SnackBarTest, SlidesInFromAboveItsOwnHeightAndAShortMessageLeavesAfterTwoSeconds) {
    EXPECT_TRUE(bar->IsHidden());
    EXPECT_FLOAT_EQ(y(), 96.0f);
    bar->Show("Saved", L::Short);
    EXPECT_TRUE(bar->IsShowing());
    EXPECT_EQ(text(), "Saved");
    Run(0.1f);
    EXPECT_GT(y(), 0.0f);
    EXPECT_LT(y(), 96.0f);
    Run(0.15f);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_FLOAT_EQ(y(), 0.0f);
    Run(1.8f);
    EXPECT_TRUE(bar->IsShown());
    Run(0.2f);
    EXPECT_TRUE(bar->IsHidding());
    EXPECT_TRUE(bar->GetCurrent().finished);
    Run(0.3f);
    EXPECT_TRUE(bar->IsHidden());
    EXPECT_FLOAT_EQ(y(), 96.0f);
}

// The bar lies over the toolbar: a click on it goes to the button below.
TEST_F(SnackBarTest, AShownMessageLetsClicksThroughToWhatIsUnderIt) {
    Node* below = Node::Create("Button", world.FindNode("Canvas"));
    // First in sibling order puts the button beneath the bar, so a bar that took hits would be
    // found before it.
    below->SetAsFirstSibling();
    auto* rt = RectTransform::Of(below);
    const RectTransform* barRect = RectTransform::Of(bar->node());
    // The same anchors and pivot and a height of 96 lay the button where the shown bar comes to
    // rest.
    rt->SetAnchorMin(barRect->anchorMin());
    rt->SetAnchorMax(barRect->anchorMax());
    rt->SetPivot(barRect->pivot());
    rt->SetSizeDelta({0, 96});
    below->AddComponent<Image>();
    bar->Show("Helium", L::Indefinite, 1);
    Run(0.5f);
    ASSERT_TRUE(bar->IsShown());
    const Vec3 centre = bar->node()->Find("Text")->position();
    const auto hit = UiHitTester::RaycastFirst({centre.x, centre.y});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node.get(), below);
}

// Even a message that does not wait lets the old one slide out first, and the text changes only
// once the bar is out of view.
TEST_F(SnackBarTest, AMessageThatDoesNotWaitReplacesAnIndefiniteOne) {
    bar->Show("Tap a character", L::Indefinite, 1);
    Run(6.0f);  // indefinite: still there
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetCurrent().category, 1);

    bar->Show("Recording saved", L::Long, 0, false);
    EXPECT_TRUE(bar->IsHidding());
    EXPECT_EQ(text(), "Tap a character");
    Run(0.15f);
    EXPECT_TRUE(bar->IsHidding());
    Run(0.1f);  // slid out; the new text comes in
    EXPECT_TRUE(bar->IsShowing());
    EXPECT_EQ(text(), "Recording saved");
    Run(0.2f);
    EXPECT_TRUE(bar->IsShown());
    // Counted from the replacing call, 0.2 s out, 0.2 s in and 3.5 s on show end at about 3.9 s;
    // the checks fall at 3.75 and 4.05 s.
    Run(3.3f);
    EXPECT_TRUE(bar->IsShown());
    Run(0.3f);
    EXPECT_FALSE(bar->IsShown());
    Run(0.3f);
    EXPECT_TRUE(bar->IsHidden());
}

TEST_F(SnackBarTest, AWaitingMessageFollowsOnceTheFirstHasHadItsTime) {
    bar->Show("One", L::Short, 0, true);
    // The first message takes the bar at once, so only this one counts as queued.
    bar->Show("Two", L::Short, 0, true);
    EXPECT_EQ(bar->QueuedCount(), 1u);
    Run(2.1f);  // 0.2 in, then most of its 2 s
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(text(), "One");
    Run(0.25f);
    EXPECT_TRUE(bar->IsHidding());
    Run(0.25f);
    EXPECT_EQ(text(), "Two");
    Run(0.2f);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->QueuedCount(), 0u);
}

// An indefinite message gives way once another waits. First is still there 3.4 s after its Show
// and is leaving by 3.9 s; Second has nothing behind it and stays until dismissed.
TEST_F(SnackBarTest, AWaitingIndefiniteMessageGetsTheBarAfterThreeAndAHalfSeconds) {
    bar->Show("First", L::Indefinite, 0, true);
    Run(0.3f);
    bar->Show("Second", L::Indefinite, 0, true);
    EXPECT_TRUE(bar->IsShown());
    Run(3.1f);  // First has been on the bar ~3.3 s
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(text(), "First");
    Run(0.5f);
    EXPECT_FALSE(bar->IsShown());
    Run(0.5f);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(text(), "Second");
    Run(10.0f);  // the last one stays
    EXPECT_TRUE(bar->IsShown());
    bar->Dismiss();
    Run(0.3f);
    EXPECT_TRUE(bar->IsHidden());
}

TEST_F(SnackBarTest, DismissWhileHiddenOrHidingDropsTheNextWaitingMessage) {
    bar->Show("First", L::Long);
    Run(0.3f);
    bar->Dismiss();
    EXPECT_TRUE(bar->IsHidding());
    bar->Show("Second", L::Long, 0, true);  // waits for the slide-out
    EXPECT_EQ(bar->QueuedCount(), 1u);
    bar->Dismiss();
    EXPECT_EQ(bar->QueuedCount(), 0u);
    Run(1.0f);
    EXPECT_TRUE(bar->IsHidden());
    // The last message remains readable as the current one after the bar is hidden; the dropped
    // one did not become current.
    EXPECT_EQ(bar->GetCurrent().text, "First");
    bar->Dismiss();  // nothing waits: nothing happens
    EXPECT_TRUE(bar->IsHidden());
}

TEST_F(SnackBarTest, DismissAllDuringTheSlideInSlidesOutFromWhereTheBarIs) {
    bar->Show("One", L::Long);
    bar->Show("Two", L::Long, 0, true);
    Run(0.1f);
    ASSERT_TRUE(bar->IsShowing());
    // The slide-out has to start from this height. As y rises towards 96 while hiding, a jump back
    // to 0 first would show up as a lower value.
    const float at = y();
    bar->DismissAll();
    EXPECT_TRUE(bar->IsHidding());
    EXPECT_EQ(bar->QueuedCount(), 0u);
    Step(2);
    EXPECT_GE(y(), at);
    EXPECT_LT(y(), 96.0f);
    Run(0.3f);
    EXPECT_TRUE(bar->IsHidden());
    EXPECT_FLOAT_EQ(y(), 96.0f);
    // Long enough for "Two" to have come in, had it survived in the queue.
    Run(5.0f);
    EXPECT_TRUE(bar->IsHidden());
}

}  // namespace popuptest
