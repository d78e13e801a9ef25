/*
 * Exercises the app's dialogs, snack bar, background worker and button messages from authored
 * buttons. Waking looks up the help bubble and remembers the layer's authored order, showing
 * applies that order, creating queues the bubble, and the first resume attaches the click
 * listeners. The dialog, worker, link and option callbacks report their outcome through Say, so
 * the snack bar is their common output. The managers are reached through their static instances,
 * and an action whose manager is absent does nothing.
 */
#include "app/shell/demo/ToolkitDemoScreen.h"

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/messages/ButtonMessageScript.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "framework/threading/BackgroundWorker.h"
#include "framework/ui/links/RichTextLinkHandler.h"
#include "framework/ui/popups/PopupManager.h"

using engine::Button;
using engine::Node;

ENGINE_REGISTER_COMPONENT(ToolkitDemoScreen);

void ToolkitDemoScreen::Describe(engine::Fields<ToolkitDemoScreen>& f) {
    f.Include<ChirpPuppetSceneScript>()
        .Field("nextScreen", &ToolkitDemoScreen::nextScreen)
        .Field("modalScreen", &ToolkitDemoScreen::modalScreen)
        .Field("helpMessage", &ToolkitDemoScreen::helpMessage);
}

void ToolkitDemoScreen::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    // Read before OnSubSceneShow first adds the overlay offset. Read after a modal show, it would
    // take the raised value as authored and climb by MODAL_SORTING_OFFSET with each further modal
    // show.
    if (engine::Canvas* layer = GetCanvas()) authoredSortingOrder = layer->sortingOrder;
    // By path: the toolbar finds its buttons only once it has woken.
    if (Node* help = node()->Find("Canvas/ToolBar/Buttons/Right/Help")) {
        helpBubble = help->GetComponent<ButtonMessageScript>();
        // Without a bubble buttonMessages stays null, which OnSubSceneCreate tests before queueing
        // the message.
        if (helpBubble) {
            buttonMessages = std::make_unique<ButtonMessageManager>(this, 1);
            buttonMessages->Add("help", helpBubble.get());
        }
    }
}

void ToolkitDemoScreen::OnSubSceneShow() {
    // Computed from the stored order instead of added to the current one, so repeated shows don't
    // accumulate: an authored 5 becomes 105 as an overlay and 5 again as a normal screen.
    if (engine::Canvas* layer = GetCanvas())
        layer->sortingOrder = authoredSortingOrder + (isModal ? MODAL_SORTING_OFFSET : 0);
    ChirpPuppetSceneScript::OnSubSceneShow();
}

void ToolkitDemoScreen::OnSubSceneCreate() {
    ChirpPuppetSceneScript::OnSubSceneCreate();
    if (helpBubble) helpBubble->SetText(helpMessage);
    if (buttonMessages && !isModal) buttonMessages->ShowAfterShowSceneTransition("help");
}

void ToolkitDemoScreen::OnSubSceneResume() {
    ChirpPuppetSceneScript::OnSubSceneResume();
    // A screen can resume more than once. Without this flag each resume would add another set of
    // listeners, and one tap would run its action several times.
    if (wired) return;
    // Wired once, on the first resume: by then every part has woken.
    wired = true;
    Wire("Forward", &ToolkitDemoScreen::OpenForward);
    Wire("Modal", &ToolkitDemoScreen::OpenModal);
    Wire("Finish", &ToolkitDemoScreen::Finish);
    Wire("Alert", &ToolkitDemoScreen::ShowAlert);
    Wire("Confirm", &ToolkitDemoScreen::ShowConfirm);
    Wire("Progress", &ToolkitDemoScreen::ShowProgress);
    Wire("Snack", &ToolkitDemoScreen::ShowSnack);
    Wire("Work", &ToolkitDemoScreen::RunWork);
    Wire("Bubble", &ToolkitDemoScreen::ShowBubble);
    if (Node* link = node()->Find("Canvas/Actions/Link"))
        if (auto* handler = link->GetComponent<Wendor::RichTextLinkHandler>())
            handler->OnClick.Add([this](const std::string& id) { Say("Link tapped: " + id); });
    // The search includes inactive nodes, so an option that is hidden at this moment is wired too.
    std::vector<Button*> options;
    if (ToolBar* bar = GetToolbar()) bar->node()->GetComponentsInChildren<Button>(options, true);
    for (Button* option : options) {
        Node* parent = option->node()->parent();
        // The search returns the toolbar's other buttons as well; a direct child of "OptionsPanel"
        // counts as an option.
        if (!parent || parent->name() != "OptionsPanel") continue;
        const std::string name = option->node()->name();
        option->onClick.Add([this, name] { Say("Option chosen: " + name); });
    }
}

// A missing node, or one without a Button, is skipped silently, so a scene may leave out any of
// the actions.
void ToolkitDemoScreen::Wire(const std::string& name, void (ToolkitDemoScreen::*action)()) {
    Node* n = node()->Find("Canvas/Actions/" + name);
    Button* button = n ? n->GetComponent<Button>() : nullptr;
    if (!button) return;
    // Only the screen in front reacts: a screen under a modal overlay keeps its listeners.
    button->onClick.Add([this, action] {
        if (IsResumed()) (this->*action)();
    });
}

void ToolkitDemoScreen::Say(const std::string& text) {
    if (SnackBar::instance) SnackBar::instance->Show(text, SnackBar::Length::Short, 0, true);
}

void ToolkitDemoScreen::OpenForward() {
    if (nextScreen) ShowSubScene(nextScreen.get());
}

void ToolkitDemoScreen::OpenModal() {
    if (modalScreen) ShowSubSceneModal(modalScreen.get());
}

void ToolkitDemoScreen::Finish() { FinishSubScene(); }

void ToolkitDemoScreen::ShowAlert() {
    if (auto* dialogs = AlertDialogManager::instance)
        dialogs->ShowAlert("Alert", "Something happened that you should know about.",
                           [this] { Say("Alert closed"); });
}

void ToolkitDemoScreen::ShowConfirm() {
    auto* dialogs = AlertDialogManager::instance;
    if (!dialogs) return;
    // When the box was ticked earlier, this call runs the Ok action itself and returns null, so
    // "Confirmed" is said first and the message below follows it.
    auto* handler = dialogs->ShowConfirmWithNeverAskCheckbox(
        "Confirm", "Do it now? Tick the box and the answer is remembered.", NEVER_ASK_ID,
        [this] { Say("Confirmed"); }, [this] { Say("Cancelled"); }, AlertDialogAction::Ok);
    if (!handler) Say("Not asked again: confirmed");
}

void ToolkitDemoScreen::ShowProgress() {
    auto* dialogs = AlertDialogManager::instance;
    if (!dialogs) return;
    // Shared by the cancel callback and the delayed call, which end at different times; whichever
    // lives longer keeps the flag alive.
    auto cancelled = std::make_shared<bool>(false);
    Wendor::PopupHandler* handler = dialogs->ShowProgress(
        "", "Working, please wait…", [this, cancelled] {
            *cancelled = true;
            Say("Progress cancelled");
        });
    // After a cancel the delayed call must neither dismiss nor report a finish, so the flag is
    // tested first. IsShowing covers a box that was closed in some other way.
    engine::Tween::DelayedCall(PROGRESS_SECS, [this, handler, cancelled] {
        if (*cancelled) return;
        if (auto* popups = Wendor::PopupManager::instance; popups && popups->IsShowing(handler))
            popups->Dismiss(handler);
        Say("Progress finished");
    })
        .SetTarget(static_cast<const engine::Object*>(this))
        .Start();
}

// Incremented before use, so the first message carries number 1.
void ToolkitDemoScreen::ShowSnack() { Say("Snack-bar message " + std::to_string(++snackCount)); }

void ToolkitDemoScreen::RunWork() {
    auto* worker = Wendor::BackgroundWorker::instance;
    if (!worker) return;
    // The work lambda captures nothing and so touches no state of the screen. The result goes to
    // the second lambda, which looks at the exception before it uses the returned value.
    worker->DoWork<int>(
        true, true,
        [] {
            std::this_thread::sleep_for(std::chrono::duration<float>(WORK_SECS));
            return 42;
        },
        [this](const Wendor::BackgroundWorker::Result<int>& r) {
            Say(r.exception ? "Work failed" : "Work done: " + std::to_string(r.returnValue));
        });
}

void ToolkitDemoScreen::ShowBubble() {
    if (helpBubble) helpBubble->Show();
}
