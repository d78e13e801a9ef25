#pragma once
// Builds every message box of the app from one dialog template: an alert (one button), a
// confirmation (two), a progress box (cancel only) and a confirmation with a never-ask-again box.
// One instance, reached through `instance`. Each returns the shown dialog's PopupHandler.
//
// Dialogs use the default popup options: they close neither on a touch outside nor on the back
// key, and the back key is consumed while they show. Titles are usually empty; texts are
// localized strings chosen by the caller.
//
// The never-ask-again flag of a confirmation with identifier id is the stored integer under
// "never_ask_again_" + id; 1 means the box was ticked.
#include <optional>
#include <string>

#include "app/ui/dialogs/AlertDialogAction.h"
#include "app/ui/dialogs/SetupArgs.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "framework/ui/popups/PopupHandler.h"

class AlertDialogManager : public engine::Component {
public:
    using Action = SetupArgs::Action;
    static inline AlertDialogManager* instance = nullptr;

    engine::TemplateHandle alertDialogTemplate;  // authored

    // One button (an empty action when null, so it always shows), closing the dialog.
    Wendor::PopupHandler* ShowAlert(const std::string& title, const std::string& text,
                                    Action onClick = nullptr, Action onHidden = nullptr);
    // Two buttons, both always shown and both closing the dialog.
    Wendor::PopupHandler* ShowConfirm(const std::string& title, const std::string& text,
                                      Action onOkClick = nullptr, Action onCancelClick = nullptr,
                                      Action onHidden = nullptr);
    // Only a cancel button; with a null action no button at all: the owner dismisses it.
    Wendor::PopupHandler* ShowProgress(const std::string& title, const std::string& text,
                                       Action onCancelClick = nullptr);
    Wendor::PopupHandler* Show(const SetupArgs& args);
    // Null (and no dialog) once the box was ticked: then the default action runs, if any.
    Wendor::PopupHandler* ShowConfirmWithNeverAskCheckbox(
        const std::string& title, const std::string& text, const std::string& neverAskId,
        Action onOkClick, Action onCancelClick,
        std::optional<AlertDialogAction> defaultAction = std::nullopt);

    bool NeverAskChecked(const std::string& neverAskId) const;
    void SetNeverAskChecked(const std::string& neverAskId, bool value);

    static void Describe(engine::Fields<AlertDialogManager>& f);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    template <class Fill>
    Wendor::PopupHandler* ShowWith(Fill&& fill);
    static std::string Key(const std::string& neverAskId);

    SetupArgs setupArgs;  // refilled for every dialog
};
