/*
 * Registers the item margins as authored fields; SwipePanel::PlaceItem reads them when it lays out
 * the row.
 */
#include "framework/swipepanel/SwipePanelItem.h"

#include "engine/assets/ComponentRegistry.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::SwipePanelItem, "SwipePanelItem");

void SwipePanelItem::Describe(engine::Fields<SwipePanelItem>& f) {
    f.Field("marginLeft", &SwipePanelItem::marginLeft)
        .Field("marginRight", &SwipePanelItem::marginRight);
}

}  // namespace Wendor
