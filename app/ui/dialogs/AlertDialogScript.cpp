/*
 * Fills one dialog node from a SetupArgs and closes it on request. Awake finds the parts and
 * records the template's height; after that Setup may run any number of times on the same node,
 * setting labels, height, button listeners and toggle anew. Clicks that should close the dialog
 * end in DismissSelf, which passes this node to the popup manager.
 */
#include "app/ui/dialogs/AlertDialogScript.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"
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
    // Added once here, since Setup clears the listeners of the positive and negative buttons but
    // not of this one.
    if (closeButton) closeButton->onClick.Add(this, &AlertDialogScript::OnCloseButtonClick);
    // Taken before FitText can change the size, so it stays the height that every later fit starts
    // from.
    authoredHeight = engine::RectTransform::Of(n)->sizeDelta().y;
}

void AlertDialogScript::FitText() {
    // The text's box keeps its margins (the title above, the buttons below); a text longer than
    // it would run under the buttons, so the dialog grows by what is missing.
    if (!textLabel) return;
    engine::RectTransform* root = engine::RectTransform::Of(node());
    const engine::Vec2 authored{root->sizeDelta().x, authoredHeight};
    // The authored height is restored before measuring; otherwise a dialog reused after a long
    // text would stay tall for a short one.
    root->SetSizeDelta(authored);
    if (textLabel->text.empty()) return;
    // With a box 100 high and a text needing 130.4, 30.4 is missing; rounded up to 31, it turns an
    // authored height of 300 into 331.
    const float missing = textLabel->PreferredSize().y - textLabel->rectTransform()->size().y;
    if (missing > 0.0f) root->SetSizeDelta({authored.x, authored.y + std::ceil(missing)});
}

AlertDialogScript* AlertDialogScript::Setup(const SetupArgs* args) {
    if (!args) return this;
    if (titleLabel) titleLabel->SetText(args->GetTitle());
    if (textLabel) textLabel->SetText(args->GetText());
    // Measures the text label, so it has to run after the new text is set.
    FitText();
    if (closeButton) closeButton->node()->SetActive(args->GetCloseButtonVisible());
    SetupButton(positiveButton.get(), args->GetPositiveButtonAction(),
                args->GetPositiveButtonAutoDismiss());
    SetupButton(negativeButton.get(), args->GetNegativeButtonAction(),
                args->GetNegativeButtonAutoDismiss());
    if (toggle) {
        // An empty toggle text means the dialog has no checkbox. The state is set without
        // notifying, so filling in the dialog does not look like a user's tap to the toggle's
        // listeners.
        toggle->node()->SetActive(!args->GetToggleText().empty());
        toggle->SetIsOnWithoutNotify(args->GetToggleIsOn());
    }
    if (toggleLabel) toggleLabel->SetText(args->GetToggleText());
    return this;
}

void AlertDialogScript::SetupButton(engine::Button* button, const SetupArgs::Action& action,
                                    bool autoDismiss) {
    if (!button) return;
    // The presence of an action decides whether the button shows. A hidden button keeps its old
    // listeners until a later Setup gives it an action and clears them.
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
