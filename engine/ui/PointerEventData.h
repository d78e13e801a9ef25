#pragma once
// What the event system knows about one pointer (the mouse or one finger) and hands to handlers.
#include <optional>

#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/ui/UiHitTester.h"

namespace engine {

struct PointerEventData {
    static constexpr int MOUSE = -1;  // pointer id of the mouse; fingers use 0, 1, ...

    int pointerId = MOUSE;
    Vec2 position;  // screen pixels, origin bottom-left, y up
    Vec2 delta;     // since the previous event of this pointer
    Vec2 pressPosition;
    Vec2 scrollDelta;  // wheel steps (x right, y up)
    bool pressed = false;
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;  // 2 for the second of two quick presses on one element
    double lastPressTime = -1.0;
    ObjectId lastPressId = 0;

    std::optional<UiHit> pointerCurrentRaycast;  // first UI hit under the pointer now
    std::optional<UiHit> pointerPressRaycast;    // ... when it went down
    Ref<Node> pointerEnter;                      // deepest node the pointer is over
    Ref<Node> pointerPress;                      // node that took the press (down or click handler)
    Ref<Node> rawPointerPress;                   // node hit at the press, handler or not
    Ref<Node> pointerDrag;                       // node that takes drag events
};

}  // namespace engine
