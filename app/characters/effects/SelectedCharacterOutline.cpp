/*
 * Moves the outline to whichever item the swipe panel has settled on. Each late update compares
 * the wanted item with the remembered one, hides the old and shows the new; without a panel on the
 * node nothing happens.
 */
#include "app/characters/effects/SelectedCharacterOutline.h"

#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "framework/sprites/SpriteOutline.h"
#include "framework/swipepanel/SwipePanel.h"

ENGINE_REGISTER_COMPONENT(SelectedCharacterOutline);

void SelectedCharacterOutline::Describe(engine::Fields<SelectedCharacterOutline>& f) {
    f.Field("settleDistance", &SelectedCharacterOutline::settleDistance);
}

void SelectedCharacterOutline::Awake() { panel = GetComponent<Wendor::SwipePanel>(); }

void SelectedCharacterOutline::SetShown(engine::Node* item, bool shown) {
    if (!item) return;
    std::vector<Wendor::SpriteOutline*> outlines;
    item->GetComponentsInChildren(outlines, false);
    for (Wendor::SpriteOutline* o : outlines) {
        // An outline that already has copies is left alone, which makes the call cheap to repeat
        // every frame.
        if (shown && o->CopyCount() == 0) o->ShowOutline();
        if (!shown && o->isShowingOutline) o->HideOutline();
    }
}

void SelectedCharacterOutline::LateUpdate() {
    Wendor::SwipePanel* p = panel.get();
    if (!p) return;
    engine::Node* selected = p->GetSelectedItem();
    engine::Node* wanted =
        selected && p->GetDistanceToCenter(selected) <= settleDistance ? selected : nullptr;
    if (wanted != outlined.get()) {
        SetShown(outlined.get(), false);
        outlined = wanted;
    }
    // Repeated even when the item is unchanged, so an outline loaded since the last frame is shown
    // too.
    SetShown(wanted, true);
}

void SelectedCharacterOutline::OnDisable() {
    SetShown(outlined.get(), false);
    outlined = nullptr;
}
