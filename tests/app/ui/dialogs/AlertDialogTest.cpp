/*
 * Drives alert, confirm and progress dialogs through a popup manager. Each test asks the
 * AlertDialogManager for a dialog, gets a PopupHandler back, and goes through the manager to the
 * popup's node and its script. Buttons are pressed directly and time moves by stepping, so a test
 * settles after showing and again after closing before it checks what the end of a transition
 * brings. Dialog nodes are reused after they have left, and several tests compare instances to
 * show it. Never-ask answers go to SettingsStore, static state that the fixture points at a
 * temporary directory.
 */
#include <optional>

#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "framework/popups/PopupFixture.h"
#include "framework/resources/ResourceManager.h"
#include "support/TestSupport.h"

namespace popuptest {

using Wendor::PopupHandler;

class AlertDialogTest : public PopupFixture {
protected:
    // The data path changes before the settings are unloaded, so values held in memory from an
    // earlier test are dropped and later reads and writes use this test's own directory.
    void SetUp() override {
        PopupFixture::SetUp();
        Application::SetPersistentDataPath(dataDir.path().string());
        SettingsStore::Unload();
        Wendor::ResourceManager::Initialize("");
        Node* n = Node::Create("AlertDialogManager");
        // Kept inactive while the component is added, so whatever the manager does on activation
        // finds its template already set.
        n->SetActive(false);
        alerts = n->AddComponent<AlertDialogManager>();
        alerts->alertDialogTemplate = Load("templates/ui/AlertDialog");
        n->SetActive(true);
    }
    // Settings, data path and string resources are static and would outlive the fixture, so they
    // are reset here, before the base class does its own teardown.
    void TearDown() override {
        SettingsStore::Unload();
        Application::SetPersistentDataPath("");
        Wendor::ResourceManager::stringResources.reset();
        PopupFixture::TearDown();
    }
    // Null when the manager has no node for this handler. Pooled nodes come back under new
    // handlers, so look the dialog up again after another Show.
    AlertDialogScript* Dialog(PopupHandler* h) const {
        Node* n = manager->FindPopupNode(h);
        return n ? n->GetComponent<AlertDialogScript>() : nullptr;
    }
    // One transition length, enough for a show or hide started just before the call to end.
    void Settle() { StepSeconds(manager->transitionDuration); }
    // A missing component counts as not shown, and so does one whose own node is active under an
    // inactive parent.
    static bool Shows(Component* c) { return c && c->node()->activeInHierarchy(); }

    testsupport::TempDir dataDir;
    AlertDialogManager* alerts = nullptr;
};

// A text longer than the box grows the dialog so none of it hides under the buttons; the next,
// short one gets the authored size back (dialogs are reused).
TEST_F(AlertDialogTest, ALongTextMakesTheDialogTallerAndAShortOneTakesItsSizeBack) {
    // Twelve copies of 47 characters make 564.
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += "The microphone is needed to record your voice. ";
    PopupHandler* h = alerts->ShowAlert("", "Saved", nullptr);
    AlertDialogScript* d = Dialog(h);
    ASSERT_NE(d, nullptr);
    RectTransform* box = RectTransform::Of(d->node());
    // Measured with a one-word text, so this is the height without any growth; the last check
    // compares against it.
    const float authored = box->sizeDelta().y;
    Settle();
    d->GetPositiveButton()->Press();
    Settle();
    h = alerts->ShowAlert("", longText, nullptr);
    // Has to be the same instance, otherwise box and authored would describe a dialog that is no
    // longer on screen.
    ASSERT_EQ(Dialog(h), d);
    Label* text = d->GetTextLabel();
    EXPECT_GT(box->sizeDelta().y, authored);
    EXPECT_GE(text->rectTransform()->size().y + 0.5f, text->PreferredSize().y);
    // World y points up and a rect's y is its lower edge, so the text clears the button when its
    // bottom is at or above ok.y + ok.height. Half a unit of slack absorbs rounding.
    const float textBottom = text->rectTransform()->WorldBounds().y;
    const Rect ok = RectTransform::Of(d->GetPositiveButton()->node())->WorldBounds();
    EXPECT_GE(textBottom, ok.y + ok.height - 0.5f) << "the text reaches the buttons";
    Settle();
    d->GetPositiveButton()->Press();
    Settle();
    alerts->ShowAlert("", "Saved", nullptr);
    EXPECT_EQ(box->sizeDelta().y, authored);
}

// Even with a null action the positive button has to appear, since the close and negative buttons
// are hidden and nothing else on the dialog could end it.
TEST_F(AlertDialogTest, AlertWithoutActionStillShowsOneButtonThatClosesIt) {
    int hidden = 0;
    PopupHandler* h = alerts->ShowAlert("", "Saved", nullptr, [&] { ++hidden; });
    AlertDialogScript* d = Dialog(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTextLabel()->text, "Saved");
    EXPECT_EQ(d->GetTitleLabel()->text, "");
    EXPECT_TRUE(Shows(d->GetPositiveButton()));
    EXPECT_FALSE(Shows(d->GetNegativeButton()));
    EXPECT_FALSE(Shows(d->GetToggle()));
    EXPECT_FALSE(Shows(d->GetCloseButton()));
    Settle();
    d->GetPositiveButton()->Press();
    EXPECT_FALSE(manager->IsShowing(h));
    // The hidden callback belongs to the end of the hide transition, not to the press: 0 here, 1
    // after settling.
    EXPECT_EQ(hidden, 0);
    Settle();
    EXPECT_EQ(hidden, 1);
}

// Five seconds is well past the transition, so only the owner's Dismiss ends the dialog. Passing a
// cancel action is what brings up the negative button; the positive one stays hidden either way.
TEST_F(AlertDialogTest, ProgressWithoutCancelHasNoButtonAndStaysUntilItsOwnerDismissesIt) {
    PopupHandler* h = alerts->ShowProgress("", "Working");
    AlertDialogScript* d = Dialog(h);
    EXPECT_FALSE(Shows(d->GetPositiveButton()));
    EXPECT_FALSE(Shows(d->GetNegativeButton()));
    StepSeconds(5.0f);
    EXPECT_TRUE(h->IsShowingAndTransitionFinished());
    h->Dismiss();
    Settle();
    EXPECT_FALSE(manager->IsShowing());

    int cancelled = 0;
    h = alerts->ShowProgress("", "Working", [&] { ++cancelled; });
    EXPECT_TRUE(Shows(Dialog(h)->GetNegativeButton()));
    EXPECT_FALSE(Shows(Dialog(h)->GetPositiveButton()));
}

// The pooled dialog must drop the callbacks of its previous use. The second use gives no cancel
// action, so a leftover one would raise firstCancel when its cancel button is pressed.
TEST_F(AlertDialogTest, AReusedDialogRunsOnlyTheActionsOfItsCurrentSetup) {
    int firstOk = 0, firstCancel = 0, secondOk = 0;
    PopupHandler* h = alerts->ShowConfirm(
        "", "One", [&] { ++firstOk; }, [&] { ++firstCancel; });
    Node* node = manager->FindPopupNode(h);
    Settle();
    Dialog(h)->GetPositiveButton()->Press();
    Settle();
    ASSERT_EQ(firstOk, 1);

    h = alerts->ShowConfirm("", "Two", [&] { ++secondOk; });
    ASSERT_EQ(manager->FindPopupNode(h), node);  // the same instance, from the pool
    AlertDialogScript* d = Dialog(h);
    Settle();
    d->GetNegativeButton()->Press();  // the empty cancel action of the second use
    EXPECT_EQ(firstCancel, 0);
    Settle();

    h = alerts->ShowConfirm("", "Three", [&] { ++secondOk; });
    Settle();
    Dialog(h)->GetPositiveButton()->Press();
    EXPECT_EQ(firstOk, 1);
    // The second use was cancelled, so only the third press of OK counts here.
    EXPECT_EQ(secondOk, 1);
}

// Pressing starts the dismissal, then runs the action, all inside Press. The first dialog is still
// sliding out and not yet free for reuse, so the second needs another node, with a higher sibling
// index to be drawn above it.
TEST_F(AlertDialogTest, AClickStartsClosingFirstSoTheNextDialogStacksAboveTheLeavingOne) {
    PopupHandler* next = nullptr;
    // h is captured by reference because it is assigned only when ShowAlert returns; by the time
    // of the press it holds the handler.
    PopupHandler* h = alerts->ShowAlert("", "First", [&] {
        EXPECT_FALSE(manager->IsShowing(h));  // already leaving when the action runs
        next = alerts->ShowAlert("", "Second");
    });
    Settle();
    Node* first = manager->FindPopupNode(h);
    Dialog(h)->GetPositiveButton()->Press();
    ASSERT_NE(next, nullptr);
    Node* second = manager->FindPopupNode(next);
    EXPECT_NE(second, first);
    EXPECT_EQ(manager->StackNodes(), std::vector<Node*>{second});
    EXPECT_GT(second->GetSiblingIndex(), first->GetSiblingIndex());
}

// Returning true marks the key as handled, so it goes no further, although the alert does not
// close.
TEST_F(AlertDialogTest, BackKeyIsConsumedAndTheAlertStays) {
    PopupHandler* h = alerts->ShowAlert("", "Hello");
    Settle();
    EXPECT_TRUE(manager->OnBackButtonClick());
    Settle();
    EXPECT_TRUE(manager->IsShowing(h));
}

// The reused instance would otherwise carry ResultOk from its first use into the second.
TEST_F(AlertDialogTest, ShowingResetsTheResultToCancel) {
    PopupHandler* h = alerts->ShowAlert("", "Hello");
    AlertDialogScript* d = Dialog(h);
    Settle();
    d->SetResult(AlertDialogScript::ResultOk);
    h->Dismiss();
    Settle();
    h = alerts->ShowAlert("", "Again");
    Step();
    EXPECT_EQ(Dialog(h), d);
    EXPECT_EQ(d->GetResult(), AlertDialogScript::ResultCancel);
}

// The answer is stored as the integer 1 under "never_ask_again_" plus the key passed in. The tick
// is taken into account although the dialog is closed with cancel.
TEST_F(AlertDialogTest, TickedNeverAskBoxCountsWhicheverButtonClosedTheDialog) {
    int ok = 0, cancel = 0;
    PopupHandler* h = alerts->ShowConfirmWithNeverAskCheckbox(
        "", "Delete?", "delete", [&] { ++ok; }, [&] { ++cancel; });
    ASSERT_NE(h, nullptr);
    AlertDialogScript* d = Dialog(h);
    ASSERT_TRUE(Shows(d->GetToggle()));
    EXPECT_FALSE(d->GetToggle()->isOn());
    EXPECT_EQ(d->GetToggle()->node()->Find("Label")->GetComponent<Label>()->text,
              "Don't ask again");
    Settle();
    d->GetToggle()->SetIsOn(true);
    d->GetNegativeButton()->Press();
    EXPECT_EQ(cancel, 1);
    EXPECT_FALSE(alerts->NeverAskChecked("delete"));  // stored once the dialog is hidden
    Settle();
    EXPECT_TRUE(alerts->NeverAskChecked("delete"));
    EXPECT_EQ(SettingsStore::GetInt("never_ask_again_delete", 0), 1);

    // From now on no dialog shows; the default action runs (nothing without one).
    struct Case {
        // An empty value means the caller named no default. The two counts are the callbacks
        // expected to run, so {Ok, 1, 0} means ok once and cancel not at all.
        std::optional<AlertDialogAction> defaultAction;
        int ok, cancel;
    } cases[] = {
        {std::nullopt, 0, 0}, {AlertDialogAction::Ok, 1, 0}, {AlertDialogAction::Cancel, 0, 1}};
    for (const auto& c : cases) {
        ok = cancel = 0;
        // A null handler tells the caller that no dialog was made. The callback has already run
        // when the call returns, as no frame is stepped before the counts are read.
        EXPECT_EQ(alerts->ShowConfirmWithNeverAskCheckbox(
                      "", "Delete?", "delete", [&] { ++ok; }, [&] { ++cancel; }, c.defaultAction),
                  nullptr);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_FALSE(manager->IsShowing());
    }
}

// Closing unticked leaves the key absent, while SetNeverAskChecked with false writes a 0. The
// default of -1 in the last check tells a stored 0 from a missing key.
TEST_F(AlertDialogTest, UntickedNeverAskBoxStoresNothingAndAskingAgainShowsTheDialog) {
    PopupHandler* h =
        alerts->ShowConfirmWithNeverAskCheckbox("", "Delete?", "other", nullptr, nullptr);
    Settle();
    Dialog(h)->GetPositiveButton()->Press();
    Settle();
    EXPECT_FALSE(SettingsStore::HasKey("never_ask_again_other"));
    EXPECT_NE(alerts->ShowConfirmWithNeverAskCheckbox("", "Delete?", "other", nullptr, nullptr),
              nullptr);

    alerts->SetNeverAskChecked("other", true);
    EXPECT_TRUE(alerts->NeverAskChecked("other"));
    alerts->SetNeverAskChecked("other", false);
    EXPECT_EQ(SettingsStore::GetInt("never_ask_again_other", -1), 0);
}

// Show with plain SetupArgs adds no OK button of its own, unlike ShowAlert, so the close button is
// the way out here.
TEST_F(AlertDialogTest, CloseButtonAndToggleFollowTheSetup) {
    SetupArgs args;
    args.SetTitle("Title")
        .SetText("Body")
        .SetCloseButtonVisible(true)
        .SetToggleText("Tick")
        .SetToggleIsOn(true);
    PopupHandler* h = alerts->Show(args);
    AlertDialogScript* d = Dialog(h);
    EXPECT_EQ(d->GetTitleLabel()->text, "Title");
    EXPECT_TRUE(Shows(d->GetCloseButton()));
    EXPECT_TRUE(d->GetToggle()->isOn());
    EXPECT_FALSE(Shows(d->GetPositiveButton()));
    EXPECT_EQ(d->Setup(nullptr), d);  // a null argument changes nothing
    EXPECT_EQ(d->GetTitleLabel()->text, "Title");
    Settle();
    d->GetCloseButton()->Press();
    EXPECT_FALSE(manager->IsShowing(h));
}

}  // namespace popuptest
