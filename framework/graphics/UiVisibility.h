#pragma once
// Visibility of a UI subtree through its canvas group (added to the node when missing). With
// notInteractableIfTransparent the subtree is interactable exactly when its alpha is 1.
#include "engine/core/Ref.h"
#include "framework/graphics/Visibility.h"

namespace engine {
class CanvasGroup;
}

namespace Wendor {

class UiVisibility : public Visibility {
public:
    bool notInteractableIfTransparent = false;

    static void Describe(engine::Fields<UiVisibility>& f);

    void Init() override;
    void SetElementAlpha(float alpha) override;
    float GetElementAlpha() override;
    engine::CanvasGroup* group();

private:
    engine::Ref<engine::CanvasGroup> canvasGroup;
};

}  // namespace Wendor
