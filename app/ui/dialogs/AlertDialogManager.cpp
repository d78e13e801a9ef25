/*
 * Turns a request for a message box into SetupArgs and shows the dialog template filled with them.
 * The public show methods all go through ShowWith, which refills the shared setupArgs and hands
 * them to the node's AlertDialogScript while the popup manager instantiates it. What has to happen
 * after closing is then attached to the returned handler as OnHidden. The never-ask variant
 * consults the settings store first and may run an action without showing a dialog.
 */
#include "app/ui/dialogs/AlertDialogManager.h"

#include <stdexcept>

#include "app/ui/dialogs/AlertDialogScript.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Ref.h"
#include "engine/platform/SettingsStore.h"
#include "framework/logging/Logger.h"
#include "framework/persistence/Preferences.h"
#include "framework/resources/ResourceManager.h"
#include "framework/resources/Strings.h"
#include "framework/ui/popups/PopupManager.h"

ENGINE_REGISTER_COMPONENT(AlertDialogManager);

namespace {

// AlertDialogScript hides a button whose action is empty. A do-nothing action keeps the button
// visible and lets it still close the dialog.
SetupArgs::Action OrEmpty(SetupArgs::Action a) {
    return a ? std::move(a) : SetupArgs::Action([] {});
}

}  // namespace

void AlertDialogManager::Describe(engine::Fields<AlertDialogManager>& f) {
    f.Field("alertDialogTemplate", &AlertDialogManager::alertDialogTemplate);
}

void AlertDialogManager::Awake() { instance = this; }

void AlertDialogManager::OnDestroy() {
    // A later manager may have taken over the static pointer in its own Awake; destroying the
    // earlier one must not clear it.
    if (instance == this) instance = nullptr;
}

// Shows the template and lets `fill` write the arguments. The callback captures by reference, here
// and in the callers, so it relies on ShowTemplate running it before it returns.
template <class Fill>
Wendor::PopupHandler* AlertDialogManager::ShowWith(Fill&& fill) {
    if (!Wendor::PopupManager::instance)
        throw std::logic_error("AlertDialogManager: there is no PopupManager");
    // The content goes in from the instantiation callback, before the dialog starts to appear.
    return Wendor::PopupManager::instance->ShowTemplate(alertDialogTemplate, [&](engine::Node* n) {
        // The object is shared by all dialogs, so it is cleared first; the toggle text of a
        // never-ask box would otherwise carry over to a later plain alert.
        setupArgs.Clear();
        fill(setupArgs);
        if (auto* script = n->GetComponent<AlertDialogScript>())
            script->Setup(&setupArgs);
        else
            Wendor::Logger::WriteError("AlertDialogManager -> '" + n->name() +
                                       "' has no AlertDialogScript");
    });
}

Wendor::PopupHandler* AlertDialogManager::ShowAlert(const std::string& title,
                                                    const std::string& text, Action onClick,
                                                    Action onHidden) {
    Wendor::PopupHandler* h = ShowWith([&](SetupArgs& a) {
        a.SetTitle(title).SetText(text).SetPositiveButton(OrEmpty(std::move(onClick)), true);
    });
    // The handler exists only once ShowWith has returned, so the callback is attached here and not
    // through the arguments.
    h->OnHidden = std::move(onHidden);
    return h;
}

Wendor::PopupHandler* AlertDialogManager::ShowConfirm(const std::string& title,
                                                      const std::string& text, Action onOkClick,
                                                      Action onCancelClick, Action onHidden) {
    Wendor::PopupHandler* h = ShowWith([&](SetupArgs& a) {
        a.SetTitle(title)
            .SetText(text)
            .SetPositiveButton(OrEmpty(std::move(onOkClick)), true)
            .SetNegativeButton(OrEmpty(std::move(onCancelClick)), true);
    });
    h->OnHidden = std::move(onHidden);
    return h;
}

Wendor::PopupHandler* AlertDialogManager::ShowProgress(const std::string& title,
                                                       const std::string& text,
                                                       Action onCancelClick) {
    return ShowWith([&](SetupArgs& a) {
        // The action is passed without OrEmpty, so a null one arrives empty at
        // AlertDialogScript::SetupButton and the button is hidden.
        a.SetTitle(title).SetText(text).SetNegativeButton(std::move(onCancelClick), true);
    });
}

Wendor::PopupHandler* AlertDialogManager::Show(const SetupArgs& args) {
    // The arguments are copied into the member, so the caller's object need not outlive this call.
    return ShowWith([&](SetupArgs& a) { a = args; });
}

Wendor::PopupHandler* AlertDialogManager::ShowConfirmWithNeverAskCheckbox(
    const std::string& title, const std::string& text, const std::string& neverAskId,
    Action onOkClick, Action onCancelClick, std::optional<AlertDialogAction> defaultAction) {
    if (neverAskId.empty())
        Wendor::Logger::WriteError("neverAskId cannot be empty (" + node()->name() + ")");
    const std::string key = Key(neverAskId);
    // A key that was never stored reads as 0 and the dialog is shown. With 1 stored, the default
    // action runs before this method returns null; without a default neither comparison matches
    // and nothing runs.
    if (engine::SettingsStore::GetInt(key, 0) == 1) {
        if (defaultAction == AlertDialogAction::Ok && onOkClick) onOkClick();
        if (defaultAction == AlertDialogAction::Cancel && onCancelClick) onCancelClick();
        return nullptr;
    }
    const std::string toggleText =
        Wendor::ResourceManager::GetString(Wendor::Strings::neverAskAgain);
    // The toggle text is what makes the dialog show its checkbox. The off state is set explicitly
    // because a reused dialog may still hold an earlier tick.
    Wendor::PopupHandler* h = ShowWith([&](SetupArgs& a) {
        a.SetTitle(title)
            .SetText(text)
            .SetPositiveButton(OrEmpty(std::move(onOkClick)), true)
            .SetNegativeButton(OrEmpty(std::move(onCancelClick)), true)
            .SetToggleText(toggleText)
            .SetToggleIsOn(false);
    });
    // Held as a Ref because the closure runs later, when the dialog is hidden, and has to test
    // whether the script still exists.
    engine::Ref<AlertDialogScript> dialog;
    if (engine::Node* n = Wendor::PopupManager::instance->FindPopupNode(h))
        dialog = n->GetComponent<AlertDialogScript>();
    // Stored whichever way the dialog was closed; never reset to 0 here.
    h->OnHidden = [dialog, key] {
        // The tick alone is stored, not the button that was pressed. What a later call does
        // follows from its own defaultAction argument.
        if (dialog && dialog->GetToggle() && dialog->GetToggle()->isOn())
            engine::SettingsStore::SetInt(key, 1);
    };
    return h;
}

bool AlertDialogManager::NeverAskChecked(const std::string& neverAskId) const {
    return engine::SettingsStore::GetInt(Key(neverAskId), 0) == 1;
}

// Storing 0 makes the confirmation appear again at its next call.
void AlertDialogManager::SetNeverAskChecked(const std::string& neverAskId, bool value) {
    engine::SettingsStore::SetInt(Key(neverAskId), value ? 1 : 0);
}

// Reading and writing both build the key here, so they cannot drift apart: "toolkit_demo" becomes
// "never_ask_again_toolkit_demo".
std::string AlertDialogManager::Key(const std::string& neverAskId) {
    return Wendor::Preferences::KEY_NEVER_ASK_AGAIN_PREFIX + neverAskId;
}
