/*
 * Answers for one node alone whether hits are allowed: a single disabled UiRaycaster among its
 * components refuses them.
 */
#include "engine/ui/UiRaycaster.h"

#include "engine/assets/ComponentRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(UiRaycaster);

bool UiRaycaster::AllowsHits(const Node* node) {
    for (auto& c : node->components())
        if (auto* r = dynamic_cast<const UiRaycaster*>(c.get()); r && !r->enabled()) return false;
    return true;
}

}  // namespace engine
