/*
 * Asks for a name and passes it to the file layer, either to save a new recording or to rename an
 * existing one. Both ways in go through ShowAs, which records the action and resets the shared
 * node, so one dialog serves both. The positive button checks the text, locks the dialog and hands
 * the work to the background worker; the result handler then dismisses the dialog, or unlocks it
 * for another try.
 */
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"

#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "framework/resources/ResourceManager.h"
#include "framework/threading/BackgroundWorker.h"

using Wendor::ResourceManager;

ENGINE_REGISTER_COMPONENT(SaveRecordingAlertDialog);

void SaveRecordingAlertDialog::Describe(engine::Fields<SaveRecordingAlertDialog>&) {}

void SaveRecordingAlertDialog::Awake() {
    alertDialog = GetComponent<AlertDialogScript>();
    if (engine::Node* n = node()->Find("DialogImage/Content/InputField"))
        inputField = n->GetComponent<engine::InputField>();
    inputFieldPlaceHolderText = ">>> " + ResourceManager::GetString("recording_name") + " <<<";
    dialogSetup.SetNegativeButton([] {}, true)
        .SetPositiveButton([this] { OnPositiveButtonClick(); }, false);
}

Wendor::PopupHandler* SaveRecordingAlertDialog::Show(const OptionsCallback& options) {
    return ShowAs(Action::Save, options);
}

Wendor::PopupHandler* SaveRecordingAlertDialog::ShowForRename(
    const std::string& filePath, std::function<void(const std::string&)> onOkClick,
    const OptionsCallback& options) {
    // Stored before ShowAs; a later Show leaves both in place, and the action decides whether they
    // are used.
    renameFilePath = filePath;
    onRenameOkClick = std::move(onOkClick);
    return ShowAs(Action::Rename, options);
}

Wendor::PopupHandler* SaveRecordingAlertDialog::ShowAs(Action mode,
                                                       const OptionsCallback& options) {
    action = mode;
    Wendor::PopupHandler* handler = Wendor::PopupManager::instance
                                        ? Wendor::PopupManager::instance->ShowNode(node(), options)
                                        : nullptr;
    if (!alertDialog) alertDialog = GetComponent<AlertDialogScript>();
    dialogSetup.SetTitle(
        ResourceManager::GetString(mode == Action::Save ? "save_current_recording" : "rename"));
    if (alertDialog) alertDialog->Setup(&dialogSetup);
    // A successful run dismisses the dialog while it is still locked, so each show has to unlock
    // it.
    SetInteractable(true);
    if (inputField) {
        inputField->SetText("");
        if (auto* placeholder = dynamic_cast<engine::Label*>(inputField->placeholder.get()))
            placeholder->SetText(inputFieldPlaceHolderText);
    }
    return handler;
}

// The empty test comes first because find_first_not_of returns npos for an empty string too.
// Length counts bytes, not characters: 100 two-byte UTF-8 letters fit exactly, 101 are too long.
std::string SaveRecordingAlertDialog::NameProblem(const std::string& name) {
    if (name.empty()) return "field_x_cannot_be_empty";
    if (name.find_first_not_of(' ') == std::string::npos) return "recording_name_blank";
    if (name.size() > MAX_NAME_BYTES) return "recording_name_too_long";
    // Read as unsigned, the bytes of a non-ASCII letter stay above 0x7F (é is 0xC3 0xA9) and pass;
    // as negative signed chars they would fall below 0x20 and be rejected.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return "recording_name_invalid";
    return {};
}

void SaveRecordingAlertDialog::ShowAlert(const std::string& text) {
    if (AlertDialogManager::instance) AlertDialogManager::instance->ShowAlert("", text);
}

void SaveRecordingAlertDialog::SetInteractable(bool value) {
    auto* group = GetComponent<engine::CanvasGroup>();
    if (group) group->interactable = value;
}

void SaveRecordingAlertDialog::OnPositiveButtonClick() {
    const std::string text = inputField ? inputField->text() : std::string();
    const std::string problem = NameProblem(text);
    if (!problem.empty()) {
        const std::string fieldName = ResourceManager::GetString("recording_name");
        // Only the empty-name message takes the field's name as an argument.
        ShowAlert(problem == "field_x_cannot_be_empty"
                      ? ResourceManager::GetString(problem, fieldName)
                      : ResourceManager::GetString(problem));
        return;
    }
    // Locked before the work is queued, so a second press cannot start it twice.
    SetInteractable(false);
    auto* worker = Wendor::BackgroundWorker::instance;
    if (!worker) {
        SetInteractable(true);
        ShowAlert(ResourceManager::GetString("error"));
        return;
    }
    // Copied so that the worker's lambda holds its own values and touches no member of the dialog.
    const Action mode = action;
    const std::string path = renameFilePath;
    worker->DoWork<bool>(
        true, true,
        [mode, path, text] {
            return mode == Action::Save ? Files::SaveRecording(text)
                                        : Files::RenameSavedRecording(path, text);
        },
        [this, mode, text](const Wendor::BackgroundWorker::Result<bool>& r) {
            // A false return counts as a failure just like an exception.
            if (!r.exception && r.returnValue) {
                if (Wendor::PopupManager::instance) Wendor::PopupManager::instance->Dismiss(node());
                if (mode == Action::Save) {
                    if (SnackBar::instance)
                        SnackBar::instance->Show(ResourceManager::GetString("recording_saved"),
                                                 SnackBar::Length::Long);
                } else if (onRenameOkClick) {
                    onRenameOkClick(text);
                }
            } else {
                SetInteractable(true);
                ShowAlert(ResourceManager::GetString("error"));
            }
        });
}
