#pragma once
// The component on every alert dialog's node (and on the save and load dialogs built on it): it
// fills in the labels and wires the buttons from a SetupArgs. Its parts are found once, on
// creation, by child path: "DialogImage/TitleLabel", "DialogImage/TextLabel",
// "DialogImage/Content", "DialogImage/Toggle" (+ "/Label"), "DialogImage/CloseButton",
// "DialogImage/RightButtons/PositiveButton" and ".../NegativeButton". A missing part stays absent.
//
// Dialogs come from the template pool and are reused, so Setup drops every click listener a
// button had before and adds only the current ones: first the dismissal (when asked), then the
// action. A click therefore starts closing the dialog and then runs the action, which may open
// the next dialog at once.
#include "app/ui/dialogs/SetupArgs.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "framework/ui/popups/IPopupMessages.h"

class AlertDialogScript : public engine::Component, public Wendor::IPopupMessages {
public:
    static constexpr int ResultOk = 0;
    static constexpr int ResultCancel = -1;

    // A null argument changes nothing.
    AlertDialogScript* Setup(const SetupArgs* args);
    // Dismisses this dialog (the close button's click).
    void OnCloseButtonClick();

    void SetResult(int value) { result = value; }
    int GetResult() const { return result; }
    engine::Button* GetPositiveButton() const { return positiveButton.get(); }
    engine::Button* GetNegativeButton() const { return negativeButton.get(); }
    engine::Toggle* GetToggle() const { return toggle.get(); }
    engine::Label* GetTitleLabel() const { return titleLabel.get(); }
    engine::Label* GetTextLabel() const { return textLabel.get(); }
    engine::Node* GetContent() const { return content.get(); }
    engine::Button* GetCloseButton() const { return closeButton.get(); }

    // Showing resets the result to ResultCancel; the other messages do nothing here.
    void OnShow() override { result = ResultCancel; }
    void OnShown() override {}
    void OnDismiss() override {}
    void OnHidden() override {}
    void OnBackButtonClick() override {}

protected:
    void Awake() override;

private:
    void SetupButton(engine::Button* button, const SetupArgs::Action& action, bool autoDismiss);
    void DismissSelf();
    void FitText();

    engine::Ref<engine::Label> titleLabel;
    engine::Ref<engine::Label> textLabel;
    engine::Ref<engine::Node> content;
    engine::Ref<engine::Toggle> toggle;
    engine::Ref<engine::Label> toggleLabel;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> positiveButton;
    engine::Ref<engine::Button> negativeButton;
    int result = ResultCancel;
    float authoredHeight = 0.0f;  // the template's height; a long text makes the dialog taller
};
