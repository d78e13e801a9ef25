/*
 * Finds the clip rectangle of a node by walking up to the root and intersecting the world bounds
 * of the enabled masks on the way. The point test uses the same rectangle.
 */
#include "engine/ui/RectMask.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/RectTransform.h"

namespace engine {

std::optional<Rect> RectMask::ClipRectOf(const Node* node) {
    std::optional<Rect> clip;
    for (const Node* n = node; n; n = n->parent()) {
        auto* m = n->GetComponent<RectMask>();
        if (!m || !m->enabled()) continue;
        auto* rt = n->GetComponent<RectTransform>();
        if (!rt) continue;
        const Rect b = rt->WorldBounds();
        if (!clip) {
            clip = b;
            continue;
        }
        const float x0 = std::max(clip->x, b.x), y0 = std::max(clip->y, b.y);
        const float x1 = std::min(clip->xMax(), b.xMax()), y1 = std::min(clip->yMax(), b.yMax());
        // Masks spanning x 0 to 10 and 20 to 30 give width 0, not -10; the point test then rejects
        // every point.
        clip = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return clip;
}

bool RectMask::IsVisibleThroughMasks(const Node* node, Vec2 p) {
    const auto clip = ClipRectOf(node);
    return !clip || (p.x >= clip->x && p.x < clip->xMax() && p.y >= clip->y && p.y < clip->yMax());
}

ENGINE_REGISTER_COMPONENT(RectMask);

}  // namespace engine
