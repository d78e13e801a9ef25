#pragma once
// Optional per-item spacing for a SwipePanel: extra world units before and after the item, on top
// of the panel's itemSeparation (scaled by the panel's horizontal scale like it).
#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"

namespace Wendor {

class SwipePanelItem : public engine::Component {
public:
    float marginLeft = 0.0f;
    float marginRight = 0.0f;

    static void Describe(engine::Fields<SwipePanelItem>& f);
};

}  // namespace Wendor
