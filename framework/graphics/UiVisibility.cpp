/*
 * Fades a UI element through the alpha of its canvas group, adding a group to the node when there
 * is none.
 */
#include "framework/graphics/UiVisibility.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/CanvasGroup.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::UiVisibility, "UiVisibility");

void UiVisibility::Describe(engine::Fields<UiVisibility>& f) {
    f.Include<Visibility>().Field("notInteractableIfTransparent",
                                  &UiVisibility::notInteractableIfTransparent);
}

void UiVisibility::Init() {
    engine::CanvasGroup* g = node()->GetComponent<engine::CanvasGroup>();
    if (!g) g = node()->AddComponent<engine::CanvasGroup>();
    canvasGroup = g;
    Visibility::Init();
}

engine::CanvasGroup* UiVisibility::group() {
    // Init adds a missing group, so callers use the result unchecked; even reading the alpha can
    // add one.
    if (!initialized || !canvasGroup) Init();
    return canvasGroup.get();
}

void UiVisibility::SetElementAlpha(float alpha) {
    engine::CanvasGroup* g = group();
    g->alpha = alpha;
    // Alpha 0.99 already turns interactable off; only 1 or more turns it on. With the flag off,
    // interactable is left as it is.
    if (notInteractableIfTransparent) g->interactable = alpha >= 1.0f;
}

float UiVisibility::GetElementAlpha() { return group()->alpha; }

}  // namespace Wendor
