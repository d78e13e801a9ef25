#pragma once
// The switch for hit testing one UI tree: while a UiRaycaster on a node is disabled, nothing on
// that node or below it can be hit (it still draws). A tree without one is hit-tested as usual.
// Put it on a canvas node; screens switch it off while they must not take touches.
#include "engine/core/Component.h"

namespace engine {

class UiRaycaster final : public Component {
public:
    // False when a disabled UiRaycaster sits on the node itself.
    static bool AllowsHits(const Node* node);
};

}  // namespace engine
