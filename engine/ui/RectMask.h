#pragma once
// Clips everything below its node to its rectangle: children outside it are not drawn, and
// points outside it do not hit them. Masks nest by intersection. Rotated masks clip to their
// axis-aligned bounds.
#include <optional>

#include "engine/core/Component.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class RectMask final : public Component {
public:
    // The intersection of every enabled mask on the node and above, in screen pixels with y up;
    // nothing when no mask applies.
    static std::optional<Rect> ClipRectOf(const Node* node);
    // False when a mask on the node or above hides the screen point.
    static bool IsVisibleThroughMasks(const Node* node, Vec2 screenPoint);
};

}  // namespace engine
