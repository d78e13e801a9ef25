#include "app/ui/dialogs/AlertDialogScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "framework/ui/popups/PopupManager.h"

ENGINE_REGISTER_COMPONENT(AlertDialogScript);

namespace {

template <class T>
T* Part(engine::Node* root, std::string_view path) {
    engine::Node* n = root->Find(path);
    return n ? n->GetComponent<T>() : nullptr;
}

}  // namespace

void AlertDialogScript::Awake() {
    engine::Node* n = node();
    titleLabel = Part<engine::Label>(n, "DialogImage/TitleLabel");
    textLabel = Part<engine::Label>(n, "DialogImage/TextLabel");
    content = n->Find("DialogImage/Content");
    toggle = Part<engine::Toggle>(n, "DialogImage/Toggle");
    toggleLabel = Part<engine::Label>(n, "DialogImage/Toggle/Label");
    closeButton = Part<engine::Button>(n, "DialogImage/CloseButton");
    positiveButton = Part<engine::Button>(n, "DialogImage/RightButtons/PositiveButton");
    negativeButton = Part<engine::Button>(n, "DialogImage/RightButtons/NegativeButton");
    if (closeButton) closeButton->onClick.Add(this, &AlertDialogScript::OnCloseButtonClick);
}

AlertDialogScript* AlertDialogScript::Setup(const SetupArgs* args) {
    if (!args) return this;
    if (titleLabel) titleLabel->SetText(args->GetTitle());
    if (textLabel) textLabel->SetText(args->GetText());
    if (closeButton) closeButton->node()->SetActive(args->GetCloseButtonVisible());
    SetupButton(positiveButton.get(), args->GetPositiveButtonAction(),
                args->GetPositiveButtonAutoDismiss());
    SetupButton(negativeButton.get(), args->GetNegativeButtonAction(),
                args->GetNegativeButtonAutoDismiss());
    if (toggle) {
        toggle->node()->SetActive(!args->GetToggleText().empty());
        toggle->SetIsOnWithoutNotify(args->GetToggleIsOn());
    }
    if (toggleLabel) toggleLabel->SetText(args->GetToggleText());
    return this;
}

void AlertDialogScript::SetupButton(engine::Button* button, const SetupArgs::Action& action,
                                    bool autoDismiss) {
    if (!button) return;
    button->node()->SetActive(static_cast<bool>(action));
    if (!action) return;
    button->onClick.Clear();
    if (autoDismiss) button->onClick.Add(this, &AlertDialogScript::DismissSelf);
    button->onClick.Add(action);
}

void AlertDialogScript::DismissSelf() {
    if (Wendor::PopupManager::instance) Wendor::PopupManager::instance->Dismiss(node());
}

void AlertDialogScript::OnCloseButtonClick() { DismissSelf(); }
