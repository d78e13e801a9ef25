#pragma once
// A viewport onto larger content that the pointer drags or the wheel scrolls (the load dialog's
// list of recordings). Put it on the viewport's node (with a RectMask to clip) and point
// `content` at the child that holds the rows.
//
// Clamped movement keeps the content covering the viewport: it never scrolls past its first or
// last row, and content smaller than the viewport stays at the top-left. After a drag the content
// glides on with the release speed, slowing by decelerationRate per second.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

template <class C>
class Fields;

class RectTransform;

class ScrollRect final : public Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // null: the node's own rect
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the speed left after one second
    float scrollSensitivity = 30.0f;  // canvas units per wheel step
    Event<Vec2> onValueChanged;       // the normalized position

    // 0..1 on each axis: x 0 = left edge shown, y 1 = top edge shown.
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 p);
    Vec2 velocity() const { return speed; }
    void StopMovement() { speed = {}; }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

    static void Describe(Fields<ScrollRect>& f);

protected:
    void LateUpdate() override;

private:
    RectTransform* View() const;
    // Content bounds in the viewport's local space.
    struct Bounds {
        Vec2 min, max;
    };
    Bounds ContentBounds() const;
    Bounds ViewBounds() const;
    // How far the content must move to sit inside the clamp, for a content offset `delta`.
    Vec2 ClampOffset(Vec2 delta) const;
    void MoveContent(Vec2 delta);  // viewport units
    Vec2 ScreenToView(Vec2 screen) const;

    bool dragging = false;
    Vec2 dragStartPointer;
    Vec2 dragStartContent;
    Vec2 lastDragPosition;
    double lastDragTime = 0.0;
    Vec2 speed;  // viewport units per second
};

}  // namespace engine
