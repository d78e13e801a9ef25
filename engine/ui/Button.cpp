/*
 * Pointer clicks and clicks from code take one path, which drops the click while the button is
 * inactive, disabled or not interactable.
 */
#include "engine/ui/Button.h"

#include "engine/assets/ComponentRegistry.h"

namespace engine {

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

ENGINE_REGISTER_COMPONENT(Button);

void Button::Describe(Fields<Button>& f) { f.Include<Selectable>(); }

}  // namespace engine
