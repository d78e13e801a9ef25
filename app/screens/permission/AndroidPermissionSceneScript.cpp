/*
 * Asks the system for one permission on behalf of another screen and hands back a yes or no as its
 * result. The show checks the arguments and sends the request, and one of three callbacks takes
 * the answer, explaining a refusal in a dialog first. Each way out goes through FinishWithResult,
 * except when the user turns down a critical permission, which quits.
 */
#include "app/screens/permission/AndroidPermissionSceneScript.h"

#include <stdexcept>

#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "framework/permissions/AndroidPermissionsManager.h"
#include "framework/resources/Strings.h"

using Wendor::Strings;
using Wendor::AndroidPermissions::AndroidPermissionsManager;

ENGINE_REGISTER_COMPONENT(AndroidPermissionSceneScript);

void AndroidPermissionSceneScript::Describe(engine::Fields<AndroidPermissionSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>();
}

void AndroidPermissionSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    instance = this;
}

void AndroidPermissionSceneScript::OnSubSceneNodeDestroy() {
    if (instance == this) instance = nullptr;
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

void AndroidPermissionSceneScript::OnSubSceneShow() {
    ChirpPuppetSceneScript::OnSubSceneShow();
    const Wendor::Bundle& args = GetArgs();
    const auto permission = args.GetString(ARGS_PERMISSION);
    const auto deniedMsg = args.GetString(ARGS_DENIED_MSG);
    // Both texts are required, and an empty one counts as missing; the exception comes before
    // anything is requested.
    if (!permission || permission->empty() || !deniedMsg || deniedMsg->empty())
        throw std::logic_error("AndroidPermissionSceneScript needs more arguments");
    permissions = {*permission};
    // Already granted: the screen finishes at once with a yes and no request is made.
    if (AndroidPermissionsManager::IsPermissionGranted(*permission)) {
        FinishWithResult(true);
        return;
    }
    if (ToolBar* bar = GetToolbar()) {
        Wendor::SubScene* previous = GetPreviousSubScene();
        auto* previousScreen = dynamic_cast<ChirpPuppetSceneScript*>(previous);
        // The bar follows the screen before: it shows only if that one has a toolbar too and this
        // one isn't modal.
        bar->node()->SetActive(!IsModal() && previousScreen && previousScreen->GetToolbar());
    }
    // Sent last, when the list that OnPermissionGranted compares against is already filled.
    AndroidPermissionsManager::RequestPermission(permissions, node()->name());
}

// An answer arriving when the screen is no longer shown is ignored. A grant for some other
// permission finishes with a no.
void AndroidPermissionSceneScript::OnPermissionGranted(const std::string& permission) {
    if (!IsShown()) return;
    FinishWithResult(!permissions.empty() && permission == permissions.front());
}

void AndroidPermissionSceneScript::OnPermissionDenied(const std::string& permission) {
    if (!IsShown()) return;
    std::string text = GetArgs().GetString(ARGS_DENIED_MSG).value_or("");
    // With no recording device the caller's text about the refusal would mislead, so another
    // message takes its place.
    if (AndroidPermissionsManager::GetDenialReason(permission) ==
        engine::PermissionDenialReason::NoDevice)
        text = GetString(Strings::noMicrophoneFound);
    engine::Ref<AndroidPermissionSceneScript> self = this;
    // With no dialog to wait for, the screen still finishes, so the caller gets its no.
    if (!AlertDialogManager::instance) {
        FinishWithResult(false);
        return;
    }
    AlertDialogManager::instance->ShowAlert("", text, [self] {
        if (self) self->FinishWithResult(false);
    });
}

void AndroidPermissionSceneScript::OnPermissionDeniedAndDontAskAgainChecked(
    const std::string& /*permission*/) {
    if (!IsShown()) return;
    // Critical must be asked for: without the argument a refusal only ends this screen.
    const bool critical = GetArgs().GetBool(ARGS_IS_CRITICAL, false);
    stringBuilder.clear();
    stringBuilder += GetArgs().GetString(ARGS_DENIED_MSG).value_or("");
    stringBuilder += "\n\n";
    stringBuilder += GetString(Strings::openSettingsForPermission);
    if (critical) {
        stringBuilder += "\n";
        stringBuilder += "(";
        stringBuilder += GetString(Strings::criticalPermissionWillExitApp);
        stringBuilder += ")";
    }
    if (!AlertDialogManager::instance) {
        FinishWithResult(false);
        return;
    }
    engine::Ref<AndroidPermissionSceneScript> self = this;
    // Both callbacks run after this method has returned, so they copy the critical flag where
    // needed and test the reference first.
    AlertDialogManager::instance->ShowConfirm(
        "", stringBuilder,
        [self] {
            if (!self) return;
            // The hint to open the settings by hand appears only if they could not be opened. The
            // result is a no in both cases, since nothing has been granted yet.
            if (!AndroidPermissionsManager::ShowSettingsActivity() && SnackBar::instance)
                SnackBar::instance->Show(self->GetString(Strings::openSoundSettingsManually),
                                         SnackBar::Length::Long);
            self->FinishWithResult(false);
        },
        [self, critical] {
            if (!self) return;
            if (critical)
                self->Quit();
            else
                self->FinishWithResult(false);
        });
}

void AndroidPermissionSceneScript::FinishWithResult(bool granted) {
    FinishSubScene([granted](Wendor::Bundle& results) {
        results.PutBool(RESULT_PERMISSION_GRANTED, granted);
    });
}
