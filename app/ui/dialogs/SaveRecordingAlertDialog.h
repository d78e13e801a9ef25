#pragma once
// The play screen's dialog that names the working recording and saves it to the library, or, in
// rename mode, gives a saved recording a new name. An existing node of the play screen, shown and
// dismissed through the popup manager; its AlertDialogScript holds the title and the buttons
// (Cancel closes it, the positive button saves).
//
//   inputField   "DialogImage/Content/InputField" (emptied at every show; placeholder
//                ">>> <recording name> <<<")
//
// The name is checked first: empty, only spaces, a path separator or a control character, or
// longer than MAX_NAME_BYTES gives an alert and the dialog stays. The storage work runs on the
// background worker with the dialog non-interactable; a failure gives the "error" alert and the
// dialog stays for another try.
#include <functional>
#include <string>

#include "app/recordings/Files.h"
#include "app/ui/dialogs/SetupArgs.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/InputField.h"
#include "framework/ui/popups/IPopupMessages.h"
#include "framework/ui/popups/PopupHandler.h"
#include "framework/ui/popups/PopupManager.h"

class AlertDialogScript;

namespace engine {
template <class C>
class Fields;
}

class SaveRecordingAlertDialog final : public engine::Component, public Wendor::IPopupMessages {
public:
    enum class Action { Save = 0, Rename = 1 };
    static constexpr size_t MAX_NAME_BYTES = 200;  // the display-name sidecar's line

    using OptionsCallback = Wendor::PopupManager::OptionsCallback;

    static void Describe(engine::Fields<SaveRecordingAlertDialog>& f);

    Wendor::PopupHandler* Show(const OptionsCallback& options = nullptr);
    Wendor::PopupHandler* ShowForRename(const std::string& filePath,
                                        std::function<void(const std::string&)> onOkClick,
                                        const OptionsCallback& options = nullptr);

    // The positive button.
    void OnPositiveButtonClick();

    // Empty when the name can be stored, else the string key of what is wrong with it.
    static std::string NameProblem(const std::string& name);

    Action GetAction() const { return action; }
    engine::InputField* GetInputField() const { return inputField.get(); }
    AlertDialogScript* GetAlertDialog() const { return alertDialog; }

    // IPopupMessages
    void OnShow() override {}
    void OnShown() override {}
    void OnDismiss() override {}
    void OnHidden() override {}
    void OnBackButtonClick() override {}

protected:
    void Awake() override;

private:
    Wendor::PopupHandler* ShowAs(Action mode, const OptionsCallback& options);
    void SetInteractable(bool value);
    void ShowAlert(const std::string& text);

    Action action = Action::Save;
    std::string renameFilePath;
    std::function<void(const std::string&)> onRenameOkClick;
    engine::Ref<engine::InputField> inputField;
    std::string inputFieldPlaceHolderText;
    SetupArgs dialogSetup;
    AlertDialogScript* alertDialog = nullptr;
};
