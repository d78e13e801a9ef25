/*
 * Works out a control's visual state from its interactable setting and the pointer, and writes the
 * matching colour to the target graphic's tint. The pointer handlers keep two flags and call
 * ApplyTint; the state itself is computed on demand, not stored. LateUpdate applies the tint too,
 * so a change in interactability shows without a pointer event.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::Awake() {
    // A graphic that was already assigned is kept.
    if (!targetGraphic) targetGraphic = node()->GetComponent<Graphic>();
}

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::IsInteractable(node());
}

// The order sets the priority: Disabled beats everything. Pressed needs both flags, so sliding off
// a held control shows Normal and sliding back shows Pressed again.
Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown && pointerInside) return State::Pressed;
    if (pointerInside) return State::Highlighted;
    return State::Normal;
}

void Selectable::ApplyTint() {
    if (!targetGraphic || transition != Transition::ColorTint) return;
    Color c = normalColor;
    switch (currentState()) {
        case State::Normal:
            c = normalColor;
            break;
        case State::Highlighted:
            c = highlightedColor;
            break;
        case State::Pressed:
            c = pressedColor;
            break;
        case State::Disabled:
            c = disabledColor;
            break;
    }
    // Alpha is scaled as well, so a multiplier of 0.5 also halves the opacity.
    targetGraphic->tint = {c.r * colorMultiplier, c.g * colorMultiplier, c.b * colorMultiplier,
                           c.a * colorMultiplier};
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Not guarded by IsInteractable, unlike the press, so a control disabled while held still lets
    // go.
    pointerDown = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    pointerInside = true;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
    pointerInside = false;
    ApplyTint();
}

void Selectable::OnDisable() {
    // Cleared so that a control enabled again does not start out highlighted or pressed.
    pointerInside = pointerDown = false;
    ApplyTint();
}

void Selectable::Describe(Fields<Selectable>& f) {
    f.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition,
               {{"None", Transition::None}, {"ColorTint", Transition::ColorTint}})
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("colorMultiplier", &Selectable::colorMultiplier);
}

}  // namespace engine
