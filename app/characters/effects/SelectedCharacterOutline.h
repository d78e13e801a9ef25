#pragma once
// Outlines the character standing at the centre of the swipe panel on its node: once the
// selected item has come to rest near the centre, every SpriteOutline in it shows; they hide
// again when it leaves. Parts loaded later (visual parts arrive in the background) join in.
//
//   {"type": "SelectedCharacterOutline", "settleDistance": 0.05}
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
}

namespace Wendor {
class SwipePanel;
}

class SelectedCharacterOutline : public engine::Component {
public:
    float settleDistance = 0.05f;  // world units from the centre at which it counts as arrived

    static void Describe(engine::Fields<SelectedCharacterOutline>& f);

    engine::Node* outlinedItem() const { return outlined.get(); }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    static void SetShown(engine::Node* item, bool shown);

    engine::Ref<Wendor::SwipePanel> panel;
    engine::Ref<engine::Node> outlined;
};
